// The harness's scripted repository is a QObject: its moc code is compiled here once for every
// test that drives the tracking engine through it, instead of once per test.
#include "TrackingHarness.h"
