/*
 * Turns parsed request bodies into the request structs and turns OpenApiRequest back into JSON.
 * Each BindRecord opens a RecordReader on the JSON value, hands it the struct's members one by one
 * with their keys, and ends with Finish. Finish has to come last: a missing required member is
 * only noted while reading, and without that call it would pass silently. A member of the wrong
 * kind throws straight away, so `out` may be partly filled when a bind fails. Members whose keys
 * are absent keep the values `out` came in with, which are the struct's defaults for a fresh
 * object.
 */
#include "zucommon/model/request.h"

#include "zucommon/util/client_value.h"

namespace zucommon::model {

// Looks up `_type_` exactly as spelled, unlike the case-insensitive keys of RecordReader: a filter
// with `_TYPE_` is not a select filter. The kind is tested before the text is taken, so a number
// or null under the key gives false.
bool IsSelectFilter(const JsonObject& filter) {
    const Json* type = filter.if_contains("_type_");
    return type != nullptr && type->is_string() && type->get_string() == "select";
}

// An absent key reaches ClientLooseFlag as a null pointer, a present one as a pointer to its
// value. The key must match in case as well, so `isCompany` is not found under `iscompany`.
bool ExtraFlag(const JsonObject& extra, std::string_view key) {
    return zucommon::util::ClientLooseFlag(extra.if_contains(key));
}

// Also binds each item of the `orderby` lists below, through RecordReader::Records. No key is
// required, so an item {} binds with empty texts and an Order of 0.
void BindRecord(const Json& value, RptQueryInputOrderby& out) {
    RecordReader r(value, "RptQueryInputOrderby");
    r.Text("Field", "field", out.Field);
    r.Text("Name", "name", out.Name);
    r.Int("Order", "order", out.Order);
    r.Finish();
}

// Nothing here is required, so the bodies {} and null both bind and leave every member at its
// earlier value.
void BindRecord(const Json& value, RptQueryInput& out) {
    RecordReader r(value, "RptQueryInput");
    r.Text("ColOptName", "coloptname", out.ColOptName);
    r.Text("RptTag", "rpttag", out.RptTag);
    r.Int64("Offset", "offset", out.Offset);
    r.Int64("Limit", "limit", out.Limit);
    r.Bool("Reset", "reset", out.Reset);
    r.Object("Filter", "filter", out.Filter);
    r.Texts("OutFields", "outfields", out.OutFields);
    r.BoolMap("RawOutFields", "rawoutfields", out.RawOutFields);
    r.Bool("NoColumns", "nocolumns", out.NoColumns);
    r.Text("From", "from", out.From);
    r.Text("AppID", "app_id", out.AppID);
    r.Text("PermID", "perm_id", out.PermID);
    r.Bool("OutSum", "outsum", out.OutSum);
    // Records clears and resizes the list first, then binds item by item with the overload above.
    // If the second of three items throws, the list already has three elements, the last one still
    // at its defaults.
    r.Records("Orderby", "orderby", out.Orderby);
    r.Bool("Groupby", "groupby", out.Groupby);
    r.Bool("ReOrder", "reorder", out.ReOrder);
    r.Object("Extra", "extra", out.Extra);
    r.Bool("OneFilter", "one_filter", out.OneFilter);
    r.Finish();
}

// The order of failures shows in the reply: {"extra":5} has no `id`, yet the wrong kind of `extra`
// is what gets thrown, because the missing `id` waits for Finish.
void BindRecord(const Json& value, IDData& out) {
    RecordReader r(value, "IDData");
    r.Text("ID", "id", out.ID, Need::kRequired);
    r.Object("Extra", "extra", out.Extra);
    r.Finish();
}

// `id` is optional here, unlike in IDData, so a body that gives only `code_field` and `code` binds
// with an empty ID.
void BindRecord(const Json& value, GetData& out) {
    RecordReader r(value, "GetData");
    r.Text("ID", "id", out.ID);
    r.Text("CodeField", "code_field", out.CodeField);
    r.Text("Code", "code", out.Code);
    r.Object("Extra", "extra", out.Extra);
    r.Texts("OutFields", "outfields", out.OutFields);
    r.Texts("ExtraFields", "extrafields", out.ExtraFields);
    r.Text("From", "from", out.From);
    r.Bool("IsBill", "is_bill", out.IsBill);
    r.Text("Target", "target", out.Target);
    r.Bool("ReturnBillData", "return_bill_data", out.ReturnBillData);
    r.Bool("ReturnBillGoodsData", "return_bill_goods_data", out.ReturnBillGoodsData);
    r.Bool("ReturnBillDetailData", "return_bill_detail_data", out.ReturnBillDetailData);
    r.Bool("ReturnBillGoodsInfo", "return_bill_goods_info", out.ReturnBillGoodsInfo);
    r.Finish();
}

// The members the add and set bodies share; `sub_detail` only where the record has it.
template <class T>
void ReadEditBody(RecordReader& r, T& out) {
    // The two required members are read first, and Finish names the first one missing: a body with
    // neither reports `fields`, while the detail lists both. This helper does not call Finish, so
    // the caller must, after reading its own members.
    r.Values("Fields", "fields", out.Fields, Need::kRequired);
    r.Object("Data", "data", out.Data, Need::kRequired);
    r.Objects("Detail", "detail", out.Detail);
    // Decided at compile time: AddData has SubDetail and reads it, SetData has none and the call
    // is dropped, since it would not compile there. A `sub_detail` sent to a set endpoint is
    // therefore an unknown key and is ignored.
    if constexpr (requires { out.SubDetail; }) r.Objects("SubDetail", "sub_detail", out.SubDetail);
    r.Object("Extra", "extra", out.Extra);
    r.Text("BillDetailTableID", "bill_detail_table_id", out.BillDetailTableID);
    r.Bool("IsBill", "is_bill", out.IsBill);
    r.Bool("ReturnData", "return_data", out.ReturnData);
    r.Bool("SaveAll", "save_all", out.SaveAll);
}

void BindRecord(const Json& value, AddData& out) {
    RecordReader r(value, "AddData");
    ReadEditBody(r, out);
    r.Finish();
}

// The id is read outside ReadEditBody because AddData has no such member.
void BindRecord(const Json& value, SetData& out) {
    RecordReader r(value, "SetData");
    r.Text("ID", "id", out.ID);
    ReadEditBody(r, out);
    r.Finish();
}

// `state` is optional while `id` is not: a body with only an id binds with State 0, the same as an
// explicit 0.
void BindRecord(const Json& value, SetState& out) {
    RecordReader r(value, "SetState");
    r.Text("ID", "id", out.ID, Need::kRequired);
    r.Int("State", "state", out.State);
    r.Object("Extra", "extra", out.Extra);
    r.Bool("IsBill", "is_bill", out.IsBill);
    r.Finish();
}

void BindRecord(const Json& value, QuerySomeFilter& out) {
    RecordReader r(value, "QuerySomeFilter");
    r.Object("Filter", "filter", out.Filter);
    r.Texts("KeywordsFilterFields", "keywords_filter_fields", out.KeywordsFilterFields);
    r.Texts("QueryFields", "query_fields", out.QueryFields);
    r.Records("Orderby", "orderby", out.Orderby);
    r.Text("ValueField", "value_field", out.ValueField);
    r.Int("QueryCount", "query_count", out.QueryCount);
    r.Finish();
}

void BindRecord(const Json& value, PrintData& out) {
    RecordReader r(value, "PrintData");
    r.Text("ID", "id", out.ID, Need::kRequired);
    r.Text("AppID", "app_id", out.AppID);
    r.Int("Mode", "mode", out.Mode);
    r.Object("Extra", "extra", out.Extra);
    r.Text("Name", "name", out.Name);
    r.Int("PageSize", "page_size", out.PageSize);
    // Mode and PageSize cannot tell an absent key from a sent 0, since both leave 0; PrintType is
    // empty in the first case and holds 0 in the second.
    r.OptionalInt("PrintType", "print_type", out.PrintType);
    r.Text("PrinterCmd", "printer_cmd", out.PrinterCmd);
    r.Text("Title", "title", out.Title);
    r.Text("Tail", "tail", out.Tail);
    r.Text("Qrcode", "qrcode", out.Qrcode);
    r.Text("QrcodeBottom", "qrcode_bottom", out.QrcodeBottom);
    r.Bool("NonGroup", "non_group", out.NonGroup);
    r.Finish();
}

// With all of the required texts absent, the reply names `ticket`, the first one read.
void BindRecord(const Json& value, OpenApiRequest& out) {
    RecordReader r(value, "OpenApiRequest");
    r.Text("Ticket", "ticket", out.Ticket, Need::kRequired);
    r.Text("Timestamp", "timestamp", out.Timestamp, Need::kRequired);
    r.Text("Appkey", "appkey", out.Appkey, Need::kRequired);
    r.Text("AccountID", "account_id", out.AccountID);
    // Any keeps whatever kind was sent but turns its numbers into doubles, so {"n":5} is held as
    // 5.0. An absent `request` is no error and stays null.
    r.Any("Request", "request", out.Request);
    r.Finish();
}

// Uses the same keys as the binder above, so a renamed key has to change in both. Each key is
// written even when its value is empty: an unset Request comes out as null, an unset AccountID as
// "".
JsonObject ToJson(const OpenApiRequest& r) {
    JsonObject o;
    o.emplace("ticket", r.Ticket);
    o.emplace("timestamp", r.Timestamp);
    o.emplace("appkey", r.Appkey);
    o.emplace("account_id", r.AccountID);
    o.emplace("request", r.Request);
    return o;
}

}  // namespace zucommon::model
