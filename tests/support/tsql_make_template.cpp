// tsql_make_template FOLDER: on the engine of VANTOQ_TSQL_ENV, the database that every suite with
// the default settings starts from (the stand-in ERP and the real installer), kept for
// tsql_engine.sh to pack; its set-up time and installer notices go to FOLDER.
#include <iostream>
#include <string>

#include "support/tsql_engine.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tsql_make_template FOLDER\n";
        return 2;
    }
    try {
        std::string why;
        testsupport::TsqlEngine* engine = testsupport::TsqlEngine::Get(&why);
        if (engine == nullptr) {
            std::cerr << "tsql-engine: " << why << "\n";
            return 1;
        }
        testsupport::TsqlDatabase::MakeTemplate(*engine, argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "tsql-engine: template: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
