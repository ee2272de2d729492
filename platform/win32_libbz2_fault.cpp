// libbz2, built for Windows without its stdio layer, calls bz_internal_error where one of its
// own consistency checks fails: a fault inside the library, after which neither its state nor
// the memory around it can be trusted. The process ends at once with status 3, as libbz2's
// stdio layer ends it (exit(3), after a message on stderr that a window program does not
// show). TerminateProcess runs nothing more, where exit would flush the C runtime's streams
// and detach the DLLs while a decoding thread, stopped anywhere, may hold their locks. An
// installation ended so is one killed: the journal on disk names what it made.
#include <windows.h>

namespace {

constexpr UINT LIBBZ2_FAULT_STATUS = 3;

}  // namespace

extern "C" void bz_internal_error(int) { TerminateProcess(GetCurrentProcess(), LIBBZ2_FAULT_STATUS); }
