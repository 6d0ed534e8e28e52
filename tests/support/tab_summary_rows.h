#pragma once

// The rows of a summary tab reply as texts "code name qty <money> unit_amount goods_count", each
// value as JSON, the total row first; the reply body alone when it is not a success.

#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace testsupport {

template <class Answer>
std::vector<std::string> TabSummaryRows(const Answer& a, std::string_view money_key) {
    if (a.errcode() != 0) return {a.body};
    std::vector<std::string> out;
    for (const zucommon::util::Json& row : a.data().at("datas").as_array()) {
        std::string text;
        for (std::string_view key :
             {std::string_view("code"), std::string_view("name"), std::string_view("qty"), money_key,
              std::string_view("unit_amount"), std::string_view("goods_count")})
            text += (text.empty() ? "" : " ") + zucommon::util::ToJson(row.at(key));
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace testsupport
