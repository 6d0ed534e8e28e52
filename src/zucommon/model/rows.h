#pragma once

#include <cstdint>
#include <string>

#include "zucommon/util/json.h"

// Rows that one-row queries are read into by column name.
namespace zucommon::model {

using util::JsonObject;

/// The scalar row: queries alias their values to these column names (a text as
/// text1, a count as int1). Columns a query does not return keep their zero values.
struct CommonData {
    std::string Text1, Text2, Text3, Text4, Text5, Text6;
    int64_t Int1 = 0, Int2 = 0, Int3 = 0, Int4 = 0, Int5 = 0;
    double Float1 = 0, Float2 = 0, Float3 = 0, Float4 = 0, Float5 = 0;
    bool Bool1 = false, Bool2 = false, Bool3 = false, Bool4 = false, Bool5 = false;
};

/// A row of the ERP's required-field rules of bill entry.
struct ValidateSetting {
    std::string ModuleID;
    std::string FieldName;
    std::string Caption;
    std::string Message;
};

/// Fills `out` from one row given as column name → value (names match case-insensitively,
/// as SQL Server's do). NULL and unknown columns are skipped; a number read into a text
/// column is written as its JSON text, a text read into a number column is parsed.
void ReadRow(const JsonObject& row, CommonData& out);
void ReadRow(const JsonObject& row, ValidateSetting& out);

/// The row as JSON, keys are the column names in member order.
JsonObject ToJson(const CommonData& d);
JsonObject ToJson(const ValidateSetting& v);

}  // namespace zucommon::model
