/*
 * Lists, reads, adds, changes and deletes the addresses of customers in dbo.CustomerAddress. A row
 * is found by customer and address number together, and clients get the pair as one joined id. Get
 * and set split that id again, while delete takes the two parts as separate fields. The three
 * writes ask for their right first and then work in a transaction, and add also holds a lock on
 * the customer's key. The list and its screen descriptor are built from the same ListDef.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer_address.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/list_def.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

using common::dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr std::string_view kPermAddress = "customer_address";
// Ids already handed to clients are read back with this text, so changing it would make those ids
// unreadable to SplitKey.
constexpr std::string_view kKeySeparator = ":==:";

// The two parts of the key arrive separately here and both are required, so a delete never depends
// on the separator.
struct CustomerAddressDelReq {
    std::string CustomerID;
    std::string AddressID;
};

void BindRecord(const Json& value, CustomerAddressDelReq& out) {
    zucommon::model::RecordReader r(value, "CustomerAddressDelReq");
    r.Text("CustomerID", "customer_id", out.CustomerID, zucommon::model::Need::kRequired);
    r.Text("AddressID", "address_id", out.AddressID, zucommon::model::Need::kRequired);
    r.Finish();
}

// An address key "<customer>:==:<number>": nullopt with fewer than two parts or no customer.
std::optional<std::pair<std::string, std::string>> SplitKey(std::string_view key) {
    const size_t at = key.find(kKeySeparator);
    // A separator at position 0 means the customer is empty, which is refused. An empty number is
    // let through: "C01:==:" gives C01 and an empty text.
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    std::string_view rest = key.substr(at + kKeySeparator.size());
    // Cuts off a third part: "C01:==:2:==:x" gives C01 and 2. Without a second separator find
    // returns npos, and substr then keeps the whole rest.
    rest = rest.substr(0, rest.find(kKeySeparator));
    return std::pair{std::string(key.substr(0, at)), std::string(rest)};
}

// SplitKey gives the same two parts back only if the customer is not empty and neither part
// contains the separator.
std::string KeyOf(std::string_view customer, std::string_view number) {
    return std::string(customer) + std::string(kKeySeparator) + std::string(number);
}

services::RptFieldMap AddressColumns() {
    services::RptFieldMap m;
    const std::pair<const char*, std::vector<std::pair<const char*, Json>>> specs[] = {
        {"customer_code", {{"title", "客户编号"}, {"fixedWidth", 100}}},
        {"customer_name", {{"title", "客户名称"}, {"fixedWidth", 120}}},
        {"address_id", {{"title", "地址编号"}, {"fixedWidth", 100}}},
        {"address", {{"title", "地址"}, {"minimumWidth", 100}, {"cwmode", "lastColumnFill"}}},
    };
    for (const auto& [field, keys] : specs) {
        services::RptFieldDef c;
        c["field"] = field;
        for (const auto& [key, value] : keys)
            c[key] = value;
        m.emplace(field, std::move(c));
    }
    return m;
}

// An ordinary list calls the procedure without this parameter; a picker adds one placeholder
// together with the one value bound to it.
std::vector<services::RptProcArg> ForSelect(const services::ListArgsFor& call) {
    if (!IsSelectFilter(call.in.Filter)) return {};
    return {{"@for_select = ?", Value(true)}};
}

const services::ListDef& AddressList() {
    static const services::ListDef def{
        .api_name = "customer_address.list",
        .procedure = "p_customer_address_list",
        .perm_id = "",
        .columns = AddressColumns(),
        .default_items = {"customer_code", "customer_name", "address_id", "address"},
        .filters = {{"keywords"}, {"customer_id"}, {"address_id"}},
        .malformed_tag_is_none = true,
        .unknown_outfields = services::OutFieldRule::kOutputItems,
        .pass_rawoutfields = true,
        .args = ForSelect,
        .grid = services::ListGrid{.fixed_left = 1, .fixed_left_sm = 1, .allow_sorting = false},
        .drop_finished_at_once = true,
    };
    return def;
}

// The fields `fields` selects among `names` (all of them when it is empty).
std::vector<std::string> Selected(const JsonArray& fields, const std::vector<std::string>& names) {
    // The result follows the order of `names`, not that of the client's list, and a field outside
    // `names` is dropped. The caller's list is thus the limit of what a request can reach.
    std::vector<std::string> out;
    for (const std::string& name : names) {
        const bool take = FieldsName(fields, name);
        if (take) out.push_back(name);
    }
    return out;
}

// The customer and the address number are the address's key: a key that was sent is never read
// as none. Its other texts are read loosely: a value that has no text counts as empty.
std::string Text(const JsonObject& data, std::string_view key) {
    if (key == "customer_id" || key == "address_id") return DataText(data, key);
    return DataLooseText(data, key);
}

}  // namespace

Reply CustomerAddressList(Request& r) {
    return ListReply(r, AddressList());
}

Reply CustomerAddressUIGet(Request& r) {
    (void)r.UserID();  // a session is needed, no right
    auto ui = services::DefaultCommonUIV2GetBase(r.Http(), AddressList().columns, AddressList().default_items,
                                                 true, false, true, true, false, false);
    // Refers into ui, whose rows are still read below, so both have to stay in place until the
    // reply is made.
    JsonObject& d = ui.descriptor;
    d["replaceWhenDetailBack"] = false;
    d["reloadWhenDetailBack"] = false;
    d["endSlidables"] = JsonArray{};
    d["slidableHideIcon"] = ui.rows.size() < 2;
    d["slidableHideLabel"] = false;
    d["cache"] = true;
    return Reply::Ok(d);
}

Reply CustomerAddressDetailUIGet(Request& r) {
    (void)r.UserID();
    // Built once by the lambda on the first request and reused after that. The three fields differ
    // only in their label and share the rule of being required and 1 to 50 long, so a field with
    // another limit would need an entry outside the loop.
    static const Json descriptor = [] {
        JsonObject fields;
        for (const auto& [field, label] :
             {std::pair{"customer_id", "客户编号"}, std::pair{"address_id", "地址编号"},
              std::pair{"address", "发货地址"}})
            fields[field] = JsonObject{
                {"labelText", label},
                {"required", true},
                {"maxLength", 50},
                {"validatorFunc", JsonObject{{"type", "isLengthBetween"}, {"min", 1}, {"max", 50}}}};
        JsonObject d;
        d["saveFieldMaps"] = JsonArray{JsonObject{{"field", "customer_id"}, {"type", 1}},
                                       JsonObject{{"field", "address_id"}, {"type", 1}},
                                       JsonObject{{"field", "address"}, {"type", 1}}};
        d["fromGroupFieldsList"] = JsonArray{JsonArray{"customer_id", "address_id"}, JsonArray{"address"}};
        d["formFieldsGrouped"] = true;
        d["showStateWidget"] = false;
        d["canUpdateListDataWhenDel"] = false;
        d["fieldsConfig"] = std::move(fields);
        d["cache"] = true;
        return Json(std::move(d));
    }();
    return Reply::Ok(descriptor);
}

Reply CustomerAddressGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    std::string key = TrimSpaces(in.ID);
    // The code is a fallback for an id that is empty after trimming, and it is taken without
    // trimming.
    if (key.empty()) key = in.Code;
    const auto parts = SplitKey(key);
    // A key that cannot be split is answered with null, just like a key that matches no row, so
    // the client does not get an error for either.
    if (!parts) return Reply::Ok(nullptr);
    const auto rows = common::dbutil::BaseSQLRows2JsonArray(
        r.Db().Query("select customer_id, addressid as address_id, address, consignee, consigneeaddress as "
                     "consignee_address, "
                     "mobile, 1 as state from dbo.CustomerAddress where customer_id = ? and addressid = ?",
                     parts->first, parts->second));
    if (rows.empty()) return Reply::Ok(nullptr);
    JsonObject address = rows.front().as_object();
    // The table has the two parts but no joined id, so it is put together again here. It comes
    // from the split parts, so an id sent with a third part comes back without it.
    address["id"] = KeyOf(parts->first, parts->second);
    return Reply::Ok(address);
}

Reply CustomerAddressAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    // An empty field list keeps all six fields. A list that names none of them leaves nothing to
    // add, and the call ends in success before the right is asked.
    const auto kept = Selected(
        in.Fields, {"customer_id", "address_id", "address", "consignee", "consignee_address", "mobile"});
    if (kept.empty()) return Reply::Ok();
    std::map<std::string, std::string, std::less<>> v;
    for (const std::string& f : kept)
        v[f] = Text(in.Data, f);
    // Indexing the map makes an empty text for a field that was not kept. A field list without
    // customer_id therefore fails here just as an empty customer does, and an optional field left
    // out, such as mobile, is inserted as empty text.
    if (v["customer_id"].empty()) throw Error("客户编号不能为空");
    if (v["address_id"].empty()) throw Error("地址编号不能为空");
    if (v["address"].empty()) throw Error("地址不能为空");
    r.Require(kPermAddress, services::rule::kAdd);
    auto tx = r.Db().Begin();
    // The number is taken once: the customer's addresses are locked to the end of the insert.
    common::dbutil::HoldKeyLock(*tx, "CustomerAddress", {v["customer_id"]});
    // The count comes back as text and is compared with "0"; anything else means the number is
    // taken, and the throw leaves before the insert and the commit.
    if (tx->QueryScalar(
              "select count(*) from dbo.CustomerAddress with (updlock, holdlock) where customer_id = ? "
              "and addressid = ?",
              v["customer_id"], v["address_id"])
            .value_or("0") != "0")
        throw Error("客户地址编号已经存在");
    tx->Exec(
        "insert into dbo.CustomerAddress (customer_id, addressid, address, consignee, consigneeaddress, "
        "mobile) "
        "values (?, ?, ?, ?, ?, ?)",
        v["customer_id"], v["address_id"], v["address"], v["consignee"], v["consignee_address"], v["mobile"]);
    tx->Commit();
    return Reply::Ok(JsonObject{{"id", KeyOf(v["customer_id"], v["address_id"])}});
}

Reply CustomerAddressSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const auto parts = SplitKey(in.ID);
    if (!parts) return Reply::Ok(nullptr);
    // The only columns a set can change. Customer and number are absent because they are the key,
    // so an address cannot be moved to another customer this way. Column names in the statement
    // come from this table, not from the request.
    static const std::pair<const char*, const char*> kColumns[] = {{"address", "address"},
                                                                   {"consignee", "consignee"},
                                                                   {"consignee_address", "consigneeaddress"},
                                                                   {"mobile", "mobile"}};
    std::string sets;
    std::vector<Value> args;
    for (const auto& [field, column] : kColumns) {
        // Selected reads an empty list as naming every field, so the emptiness test has to stand
        // in front of it. Without it, a set that sends only mobile and no field list would also
        // write the other three columns.
        const bool named = !in.Fields.empty() && !Selected(in.Fields, {field}).empty();
        // Without a field list only what `data` holds is written (a set never wipes).
        if (!(named || (in.Fields.empty() && in.Data.contains(field)))) continue;
        // Sending address and mobile gives "address = ?, mobile = ?", and the values are pushed in
        // the same pass so that they keep the order of the placeholders.
        sets += (sets.empty() ? "" : ", ") + std::string(column) + " = ?";
        args.push_back(zucommon::util::IsAbsent(in.Data.if_contains(field)) ? Value()
                                                                            : Value(Text(in.Data, field)));
    }
    if (sets.empty()) return Reply::Ok();
    r.Require(kPermAddress, services::rule::kSet);
    // The key goes in after the new values because the where clause follows the set list and
    // placeholders are matched by position.
    args.emplace_back(parts->first);
    args.emplace_back(parts->second);
    auto tx = r.Db().Begin();
    // No updated row means the address does not exist, which is an error here, whereas get answers
    // null and delete accepts it.
    if (tx->Exec("update dbo.CustomerAddress set " + sets + " where customer_id = ? and addressid = ?",
                 std::move(args)) == 0)
        throw Error(std::string(kAddressNotFoundText));
    tx->Commit();
    return Reply::Ok(JsonObject{{"id", KeyOf(parts->first, parts->second)}});
}

Reply CustomerAddressDel(Request& r) {
    const auto in = r.Bind<CustomerAddressDelReq>();
    // Asked before the transaction is begun, so a refused user opens none.
    r.Require(kPermAddress, services::rule::kDel);
    // An address already gone is no error: deleting it again leaves the same rows.
    auto tx = r.Db().Begin();
    tx->Exec("delete from dbo.CustomerAddress where Customer_ID = ? and AddressID = ?", in.CustomerID,
             in.AddressID);
    tx->Commit();
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost::basic
