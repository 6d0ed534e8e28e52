#include "tools/initdb/app/app_step.h"
#include "tools/initdb/app/patches.h"
#include "tools/initdb/registry.h"
#include "tools/initdb/settings.h"

namespace tools::initdb::app {

namespace {

std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (const char ch : name) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

void CompleteCustomer(const InstallSettings& settings, TplVars& vars) {
    vars["MobileFromTel1"] = settings.MobileInTel1() ? "1" : "";
}

void CompleteGoods(const InstallSettings& settings, TplVars& vars) {
    vars["AvatarUrlAddTs"] = settings.avatar_url_add_ts ? "1" : "";
    // The configured name stands in the view's text, so it goes in as a quoted identifier.
    vars["CsGoodsCodeColumn"] = settings.goods_supplier_goods_code_field.empty()
                                    ? std::string()
                                    : QuoteIdentifier(settings.goods_supplier_goods_code_field);
}

}  // namespace

void RegisterInstallerObjects(Registry& registry) {
    registry.AddFunction("f_get_customer_nonaccess_days");
    registry.AddFunction("f_get_customer_nonreceipt_days");
    registry.AddFunction("f_get_supplier_payable_money");
    registry.AddView("v_warehouse");
    registry.AddView("v_customer").CompletedBy(CompleteCustomer);
    registry.AddView("v_goods").CompletedBy(CompleteGoods);

    // ERP-side objects, made only when the database lacks them.
    registry.AddView("vn_Check").InSchema("dbo");
    registry.AddView("vn_CheckGoods").InSchema("dbo");
    registry.AddView("vn_CheckDetail").InSchema("dbo");
    registry.AddBatch("BillPrint");
    registry.AddBatch("BillAttachment");

    registry.AddStep("CreateAppPatch", CreateAppPatch);
    registry.AddStep("CreateMorvayBasePatch", CreateMorvayBasePatch);
    registry.AddStep("CreateVnCheckPatch", CreateVnCheckPatch);
    registry.AddStep("CreateBillAttachmentPatch", CreateBillAttachmentPatch);
}

}  // namespace tools::initdb::app
