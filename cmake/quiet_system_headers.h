// Read first by every file of the project's own targets in optimised GCC builds (see
// CompilerWarnings.cmake). GCC 12 reports -Wrestrict inside libstdc++'s own string code when it
// inlines "text" + std::string (GCC bug 105651): a false alarm whose place is the system header,
// not the caller. Reading <string> here under the pragma silences it in that header alone; the
// project's own code keeps -Wrestrict.
#pragma once
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <string>
#pragma GCC diagnostic pop
#endif
