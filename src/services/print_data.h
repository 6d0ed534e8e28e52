#pragma once

// Print data: a bill's data object merged with its kind's print options, rendered through the
// print template chosen by kind, mode, printer command, page size and print type.
//
// A bill kind's print-data handler reads its bill into `data`, lays the detail out with
// FillPrintData4 and/or CommonPrintDataGetDetail, and replies what CommonPrintData returns:
//
//   JsonObject data = <the bill's header row>;
//   services::FillPrintData4(db, req.ID, data, "UnitPrice", "", "DeliveryGoods", "DeliveryDetail",
//                            "DeliveryID", "DeliveryGoodsID");
//   return services::CommonPrintData(db, "sale_outbound", data, req);

#include <cstdint>
#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace zucommon::model {
struct PrintData;
}

namespace dbmodel {
struct PrintSetting;
}

namespace services {

/// How a print template is rendered.
enum class PrintRender {
    kJson,      // <name>.json, its output decoded as JSON
    kHtml,      // <name>.html, the text as {"html": …}
    kXprinter,  // <name>.txt, the text as {"xprinter": …}
};

struct PrintTemplate {
    std::string name;  // without extension: "sale_outbound.print_data-esc-58"
    PrintRender render = PrintRender::kJson;
    /// The file under templates/vantoq: the name with its extension.
    std::string FileName() const;
};

/// The template of a print. `setting` is the kind's print setting with the request's print type
/// and printer command already applied (ApplyPrintRequest).
PrintTemplate ChoosePrintTemplate(std::string_view setting_id, const dbmodel::PrintSetting& setting,
                                  const zucommon::model::PrintData& req);

/// A present request print type and a non-empty request printer command replace the setting's.
void ApplyPrintRequest(dbmodel::PrintSetting& setting, const zucommon::model::PrintData& req);

/// Puts print_time, __title, __qrcode, __qrcode_bottom, __tails and __tails_length into `data`:
/// each request text when not empty, else the setting's; the tail split at every line break.
void PutPrintOptions(zucommon::util::JsonObject& data, const dbmodel::PrintSetting& setting,
                     const zucommon::model::PrintData& req, std::string_view print_time);

/// CommonPrintData: the printable value of `data` for the print setting `setting_id` (a missing
/// setting leaves every option empty). Throws the database's error, and Error for a missing
/// template, a template that fails, or a .json template whose output is no JSON.
zucommon::util::Json CommonPrintData(common::dbutil::Session& db, std::string_view setting_id,
                                     zucommon::util::JsonObject& data, const zucommon::model::PrintData& req);

/// The columns and tables of a bill that FillPrintData4 reads. Names stand in SQL text, so each
/// must be a plain (optionally dotted) identifier; the bill price column may be empty (the goods'
/// UnitPrice).
struct BillPrintTables {
    std::string_view goods_price_column;  // a column of the ERP Goods row: "UnitPrice"
    std::string_view bill_price_column;   // a column of the goods lines, or empty
    std::string_view goods_table;         // "DeliveryGoods"
    std::string_view detail_table;        // "DeliveryDetail"
    std::string_view bill_id_column;      // "DeliveryID"
    std::string_view key_column;          // "DeliveryGoodsID"
};

/// FillPrintData4: in one transaction, lays the bill's colour x size rows out per size group with
/// only the sizes used, and puts detail, max_size_count, detail_count, group_count,
/// bill_goods_count and goods_remark_count into `data`. Throws the first database error (the
/// transaction rolls back; `data` may already hold some keys), Error "没有尺码组" when DictSize
/// holds no size.
void FillPrintData4(common::dbutil::Session& db, std::string_view bill_id, zucommon::util::JsonObject& data,
                    std::string_view goods_price_column, std::string_view bill_price_column,
                    std::string_view goods_table, std::string_view detail_table, std::string_view bill_id_column,
                    std::string_view key_column);

/// FillPrintData4's work inside the caller's transaction with `size_count` size columns.
void FillPrintDataSizeGroups(common::dbutil::Session& tx, int64_t size_count, std::string_view bill_id,
                             zucommon::util::JsonObject& data, const BillPrintTables& tables);

/// The row-load statement of FillPrintData4 into the work table `table`.
std::string PrintDetailLoadSql(int64_t size_count, std::string_view table, const BillPrintTables& tables);

struct PrintDetail {
    zucommon::util::Json value;
    int64_t count = 0;
};

/// CommonPrintDataGetDetail: with `non_group` the rows unchanged and the number of runs of
/// consecutive rows with equal `id`; otherwise CommonPrintDataGetGroupDetail.
PrintDetail CommonPrintDataGetDetail(const zucommon::util::JsonArray& rows, bool non_group);

/// CommonPrintDataGetGroupDetail: one list of rows per distinct `id`, in the order of each id's
/// first row, the rows of a group in input order; the count is the number of groups.
PrintDetail CommonPrintDataGetGroupDetail(const zucommon::util::JsonArray& rows);

/// The local time as "YYYY-MM-DD HH:MM:SS".
std::string PrintTimeNow();

}  // namespace services
