#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zucommon/model/bind.h"

// The request bodies shared by the POST endpoints. Members carry the names clients'
// JSON keys are documented under; BindRecord reads one from a parsed body and throws
// util::BindError (errcode 400) on a wrong kind or a missing required member.
namespace zucommon::model {

/// One sort item of a list request: `order` 1 ascending, -1 descending.
struct RptQueryInputOrderby {
    std::string Field;
    std::string Name;
    int Order = 0;
};

/// Body of every list and report endpoint.
struct RptQueryInput {
    std::string ColOptName;
    std::string RptTag;
    int64_t Offset = 0;
    int64_t Limit = 0;
    bool Reset = false;
    JsonObject Filter;
    std::vector<std::string> OutFields;
    std::map<std::string, bool> RawOutFields;
    bool NoColumns = false;
    std::string From;
    std::string AppID;
    std::string PermID;
    bool OutSum = false;
    std::vector<RptQueryInputOrderby> Orderby;
    bool Groupby = false;
    bool ReOrder = false;
    JsonObject Extra;
    bool OneFilter = false;
};

/// Whether a list's filter asks for the picker form: its `_type_` is the text "select". Any other
/// value, one that is no text included, asks for the ordinary list and is never refused.
bool IsSelectFilter(const JsonObject& filter);

/// A switch of a request's `extra`, the bill context (`out_all`, `isCompany`, `useUnitPrice`,
/// `for_app`): every `extra` value is converted loosely, so a yes is what ClientLooseFlag reads as
/// yes and any other value, or none, is no; never a refusal. Every read and print takes its
/// switches through it, so that a get's figures and its print's layout agree on one value.
bool ExtraFlag(const JsonObject& extra, std::string_view key);

/// Body of delete and other single-id operations; `id` is required.
struct IDData {
    std::string ID;
    JsonObject Extra;
};

/// Body of the get endpoints.
struct GetData {
    std::string ID;
    std::string CodeField;
    std::string Code;
    JsonObject Extra;
    std::vector<std::string> OutFields;
    std::vector<std::string> ExtraFields;
    std::string From;
    bool IsBill = false;
    std::string Target;
    bool ReturnBillData = false;
    bool ReturnBillGoodsData = false;
    bool ReturnBillDetailData = false;
    bool ReturnBillGoodsInfo = false;
};

/// Body of the add endpoints; `fields` and `data` are required (empty passes, null does not).
struct AddData {
    JsonArray Fields;
    JsonObject Data;
    std::vector<JsonObject> Detail;
    std::vector<JsonObject> SubDetail;
    JsonObject Extra;
    std::string BillDetailTableID;
    bool IsBill = false;
    bool ReturnData = false;
    bool SaveAll = false;
};

/// Body of the set endpoints; `id` may be empty, `fields` and `data` are required.
struct SetData {
    std::string ID;
    JsonArray Fields;
    JsonObject Data;
    std::vector<JsonObject> Detail;
    JsonObject Extra;
    std::string BillDetailTableID;
    bool IsBill = false;
    bool ReturnData = false;
    bool SaveAll = false;
};

/// Body of the state endpoints (audit, enable, disable); `id` is required.
struct SetState {
    std::string ID;
    int State = 0;
    JsonObject Extra;
    bool IsBill = false;
};

/// Body of the pickers; `filter.keywords` is the search text.
struct QuerySomeFilter {
    JsonObject Filter;
    std::vector<std::string> KeywordsFilterFields;
    std::vector<std::string> QueryFields;
    std::vector<RptQueryInputOrderby> Orderby;
    std::string ValueField;
    int QueryCount = 0;
};

/// Body of the print-data endpoints; `id` is required. An absent `print_type` keeps the
/// print setting's value, which differs from a present 0.
struct PrintData {
    std::string ID;
    std::string AppID;
    int Mode = 0;
    JsonObject Extra;
    std::string Name;
    int PageSize = 0;
    std::optional<int> PrintType;
    std::string PrinterCmd;
    std::string Title;
    std::string Tail;
    std::string Qrcode;
    std::string QrcodeBottom;
    bool NonGroup = false;
};

/// The signed body exchanged with the SaaS side and taken by the open API.
struct OpenApiRequest {
    std::string Ticket;
    std::string Timestamp;
    std::string Appkey;
    std::string AccountID;
    Json Request;
};

void BindRecord(const Json& value, RptQueryInputOrderby& out);
void BindRecord(const Json& value, RptQueryInput& out);
void BindRecord(const Json& value, IDData& out);
void BindRecord(const Json& value, GetData& out);
void BindRecord(const Json& value, AddData& out);
void BindRecord(const Json& value, SetData& out);
void BindRecord(const Json& value, SetState& out);
void BindRecord(const Json& value, QuerySomeFilter& out);
void BindRecord(const Json& value, PrintData& out);
void BindRecord(const Json& value, OpenApiRequest& out);

/// The open-API body as the SaaS side reads it: keys in member order.
JsonObject ToJson(const OpenApiRequest& r);

}  // namespace zucommon::model
