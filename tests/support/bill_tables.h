#pragma once

// The bill tables of engine tests: every table of every kind of the bill-kind table emptied
// (headers, lines, staging lines and own rows), so that a test starts from no bills whatever an
// earlier suite left, and the goods their lines name.

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/bill_kind.h"

namespace testsupport {

/// One goods "A" of three sizes (class C3: M1, M2, M3) in one colour (RED), for bill lines.
inline constexpr const char* kBillGoodsData =
    "insert into DictSize(Size_Class,[size],FieldName) "
    "values('C3','M1','S1'),('C3','M2','S2'),('C3','M3','S3');"
    "insert into DictColor(ColorID,Color) values('RED',N'红');"
    "insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('A',N'衬衫','C3',80);"
    "insert into GoodsColor(Goods_No,ColorID) values('A','RED');";

/// Every goods in every colour of the dictionary, as its only colours: for fixtures whose bill
/// lines name any colour of the dictionary (a line's colour must be one of its goods').
inline void GiveGoodsEveryColour(common::dbutil::Session& db) {
    db.Exec("delete from GoodsColor");
    db.Exec("insert into GoodsColor(Goods_No,ColorID) select g.Goods_No,c.ColorID from Goods g cross join DictColor c");
}

inline void EmptyBillTables(common::dbutil::Session& db, const services::BillKind& kind) {
    db.Exec("delete from dbo.[" + std::string(kind.header_table) + "]");
    for (const services::LineTables* lines : {&kind.lines, &kind.staging}) {
        if (lines->empty()) continue;
        db.Exec("delete from dbo.[" + std::string(lines->detail_table) + "]");
        db.Exec("delete from dbo.[" + std::string(lines->goods_table) + "]");
    }
    if (!kind.own_table.empty()) db.Exec("delete from " + common::dbutil::FullTableName(kind.own_table));
}

inline void EmptyBillTables(common::dbutil::Session& db) {
    for (const services::BillKind& kind : services::BillKinds())
        EmptyBillTables(db, kind);
}

}  // namespace testsupport
