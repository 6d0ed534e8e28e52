#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools::initdb {
struct Installer;
}

namespace tools::initdb::app {

/// A column of an application table and its type text.
struct ColumnPatch {
    std::string_view column, type;
};

/// Adds each column to the application schema's `table` when ExistColumn does not find it.
void AddAppTableColumns(Installer& installer, std::string_view table, std::span<const ColumnPatch> columns);

/// The app_tree columns added by later versions, each when missing.
void CreateAppPatch(Installer& installer);

/// ERP goods columns, the ERP indexes, BillPrint (their errors are ignored), then the
/// modification columns of the bill tables, two further ERP columns and the goods indexes.
void CreateMorvayBasePatch(Installer& installer);

/// The union views vn_Check, vn_CheckGoods and vn_CheckDetail in dbo, each when missing.
void CreateVnCheckPatch(Installer& installer);

/// The ERP table BillAttachment when dbo has no table of that name.
void CreateBillAttachmentPatch(Installer& installer);

/// TableAddField for Modi_Operator, Modi_Date and Modi_OperatorTime of an ERP bill table.
/// The base patch's indexes on `table` (an ERP table of dbo) that are still missing, for a patch
/// that adds their columns after the base patch ran; an index on a column the table lacks is skipped.
void CreateMissingErpIndexes(Installer& installer, std::string_view table);

void MorvayAddModiFields(Installer& installer, const std::string& table);

/// The statements of the first part of CreateMorvayBasePatch, each run on its own.
std::vector<std::string> MorvayBaseStatements();

}  // namespace tools::initdb::app
