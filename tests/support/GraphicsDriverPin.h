#pragma once

namespace pelto::testsupport {

// Keeps Mesa's software GL driver mapped until the process exits.
//
// Mesa dlclose()s its DRI driver when the last GL display goes away, which happens before the
// leak checker runs at exit. Allocations the driver leaves behind (llvmpipe keeps a few caches
// for the process lifetime) then point into unmapped memory: LeakSanitizer reports them as
// "<unknown module>" and no suppression by module name can match them. Loading the driver once
// with RTLD_NODELETE keeps its mapping, so the report names swrast_dri.so and the system-library
// suppressions apply. Call before the first window is created; a missing driver is ignored.
void pinGraphicsDriver();

} // namespace pelto::testsupport
