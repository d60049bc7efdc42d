// The loopback server of the benchmark: the test suite's bare HTTP server,
// built into the benchmark as it is.
#include "../../tests/support/transfer_server.cpp"
