// Process entry: everything else lives in the cli library so tests can link it.
namespace quarn::cli {
int process_main(int argc, char** argv);
}

int main(int argc, char** argv) { return quarn::cli::process_main(argc, argv); }
