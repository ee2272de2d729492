/*
 * Makes installer files for tests: installer_bytes writes the stub and then a package built by the
 * caller's PackageContent through a real PackageWriter into a temporary file, and reads the result
 * back as a string. The remaining helpers read and write whole files and make seeded random bytes.
 */
#include "tests/support/installer_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

std::string installer_bytes(const InstallerFile& installer, const PackageContent& content) {
    FILE* out = tmpfile();
    if (!out) throw std::runtime_error("cannot make a temporary file");
    // `written` collects the result of every step, so all of them run and a single error is thrown
    // at the end.
    bool written = fwrite(installer.stub.data(), 1, installer.stub.size(), out) == installer.stub.size();
    {
        PackageWriter writer(out, installer.package_total, installer.block_size, installer.threads);
        content(writer);
        written = writer.finish() && written;
    }
    // The writer is already destroyed here; all writes were sequential, so ftell gives the length
    // of stub plus package.
    std::string bytes(size_t(ftell(out)), '\0');
    rewind(out);
    written = fread(bytes.data(), 1, bytes.size(), out) == bytes.size() && written;
    fclose(out);
    if (!written) throw std::runtime_error("cannot write the package");
    return bytes;
}

void write_installer(const std::string& path, const InstallerFile& installer, const PackageContent& content) {
    write_file(path, installer_bytes(installer, content));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Checking flush catches a failed open or write, since ofstream does not throw on them.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string incompressible_bytes(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    // Each byte keeps the low 8 bits of one draw; mt19937 is fully specified, so a seed gives the
    // same bytes everywhere.
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}
