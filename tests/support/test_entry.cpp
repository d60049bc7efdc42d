// The test build of the program: the shipped entry plus the fake credential
// store that end-to-end tests select through QUARN_TEST_CREDENTIAL_BACKEND.
// Its GET retries follow at once: end-to-end tests look at what is sent, and
// the schedule's real time is the API client's unit tests' business.
#include <chrono>

#include "api/client/client.h"
#include "support/fake_credentials.h"

namespace quarn::cli {
int process_main(int argc, char** argv);
}

int main(int argc, char** argv) {
  quarn::test::install_test_credential_backend();
  quarn::api::set_retry_wait([](std::chrono::milliseconds) {});
  return quarn::cli::process_main(argc, argv);
}
