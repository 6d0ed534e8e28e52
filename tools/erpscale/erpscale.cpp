// erpscale: writes the T-SQL that loads the benchmark data set of the stand-in ERP (see
// scale_data.h) to standard output; apply it with sqlapply.
//
//   erpscale [--size tiny|5k|50k] [--goods N] [--lines N] [--kind-bills N] [--schema vantoq] > scale.sql
//   sqlapply --source '<database.source>' scale.sql

#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "scale_data.h"

int main(int argc, char** argv) {
    try {
        erpscale::ScaleSize size = erpscale::NamedSize("5k");
        std::string schema = "vantoq";
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(arg));
            const std::string value = argv[++i];
            if (arg == "--size")
                size = erpscale::NamedSize(value);
            else if (arg == "--goods")
                size.goods = std::stoi(value);
            else if (arg == "--lines")
                size.bill_lines = std::stoi(value);
            else if (arg == "--kind-bills")
                size.kind_bills = std::stoi(value);
            else if (arg == "--schema")
                schema = value;
            else
                throw std::invalid_argument("unknown option " + std::string(arg));
        }
        std::cout << erpscale::ScaleDataSql(size, schema);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "erpscale: " << e.what()
                  << "\nusage: erpscale [--size tiny|5k|50k] [--goods N] [--lines N] [--kind-bills N] [--schema NAME]\n";
        return 2;
    }
}
