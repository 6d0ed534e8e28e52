#include "tools/initdb/app/app_step.h"

#include "common/dbutil/names.h"
#include "tools/initdb/app/patches.h"
#include "tools/initdb/app/print_setting_patch.h"
#include "tools/initdb/registry.h"
#include "tools/initdb/settings.h"

namespace tools::initdb::app {

namespace {

// v_customer.mobile: the ERP generations 635 and 820 have no mobile column.
void CompleteCustomer(const InstallSettings& settings, TplVars& vars) {
    vars["CustomerMobile"] = settings.MobileInTel1() ? "rtrim(a.tel1)" : "a.mobile";
}

void CompleteGoods(const InstallSettings& settings, TplVars& vars) {
    vars["GoodsAvatarUrl"] = settings.avatar_url_add_ts
                                 ? settings.app_schema + ".f_url_add_timestamp(b.avatar_url)"
                                 : "b.avatar_url";
    // The configured column name stands in the view's text, so it goes in as a quoted identifier.
    const std::string& field = settings.goods_supplier_goods_code_field;
    vars["CsGoodsCode"] =
        field.empty() ? "cast('' as varchar(50))" : "a." + common::dbutil::QuoteIdent(field);
}

}  // namespace

void RegisterInstallerObjects(Registry& registry) {
    registry.AddFunction("f_get_customer_nonaccess_days");
    registry.AddFunction("f_get_customer_nonreceipt_days");
    registry.AddFunction("f_get_supplier_payable_money");
    // Supplier payables at a date for the boss home; the procedure is kept readable.
    registry.AddProcedure("pkx_GetSupplyAccount").Unencrypted();
    // Receivables at a date, from the ERP's accounting rows or, on 635 and 820, from bill lines.
    registry.AddProcedure("p_customer_receivable_money");
    registry.AddProcedure("p_customer_receivable_money_635820");
    // The size rows of the line reports, over any size class DictSize holds.
    registry.AddProcedure("p_col_data_from_size");
    registry.AddView("v_warehouse");
    registry.AddView("v_customer").CompletedBy(CompleteCustomer);
    registry.AddView("v_goods").CompletedBy(CompleteGoods);
    // Accounting rows of the third ERP generation; the other two run the first with their module.
    registry.AddProcedure("p_update_accounting_delivery");
    registry.AddProcedure("p_update_accounting_sorting");
    registry.AddProcedure("p_update_accounting_pureceipt");

    // ERP-side objects, made only when the database lacks them.
    registry.AddView("vn_Check").InSchema("dbo");
    registry.AddView("vn_CheckGoods").InSchema("dbo");
    registry.AddView("vn_CheckDetail").InSchema("dbo");
    registry.AddBatch("BillPrint");
    registry.AddBatch("BillAttachment");

    registry.AddStep("CreateAppPatch", CreateAppPatch);
    registry.AddStep("CreatePrintSettingPatch", CreatePrintSettingPatch);
    registry.AddStep("CreateMorvayBasePatch", CreateMorvayBasePatch);
    registry.AddStep("CreateVnCheckPatch", CreateVnCheckPatch);
    registry.AddStep("CreateBillAttachmentPatch", CreateBillAttachmentPatch);
}

}  // namespace tools::initdb::app
