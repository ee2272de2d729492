// A file that appears under its name only once it is complete: it is written as a temporary
// file in the same folder and renamed over the name by commit(). Until then a failure leaves
// nothing behind, not even the temporary file.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
    // Creates the temporary file; throws a CommandError when the folder refuses it.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    FILE* stream() { return stream_; }
    // Closes the file and gives it its name; throws a CommandError when that fails.
    void commit();

private:
    std::string path_;
    std::string temporary_path_;
    FILE* stream_ = nullptr;
};
