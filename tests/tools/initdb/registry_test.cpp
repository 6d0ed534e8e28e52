/*
 * Checks the installer's registry of SQL texts without a database: what is registered, how a text
 * renders, and which settings shape it. Several tests walk InstallerRegistry(), the shared
 * registry, and compare its objects with another source, such as the embedded files or the
 * creation order. Tests that register something build a Registry of their own, so the shared one
 * stays as it is. The rendering tests set the application schema through SetAppSchemaForTest
 * before they call Render or ParseTplSql; the completion tests skip rendering and pass what they
 * need in InstallSettings.
 */
#include "tools/initdb/registry.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "common/dbutil/names.h"
#include "services/list_filters.h"
#include "tools/initdb/embedded_sql.h"
#include "tools/initdb/order.h"
#include "tools/initdb/settings.h"

namespace tools::initdb {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for a negative char; going through unsigned char keeps the bytes of
    // non-ASCII text, which the SQL holds, in range.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Turns each run of blanks, tabs and line breaks into one blank, so a search is not upset by how a
// text is laid out.
std::string CollapseBlanks(std::string_view s) {
    return std::regex_replace(std::string(s), std::regex(R"(\s+)"), " ");
}

// The name as it stands in an unrendered text after Lower: p_user_list with no schema gives
// {{.appschemaname}}.p_user_list. The placeholder is lowered too, since the text it is searched in
// is.
std::string QualifiedName(const SqlObject& o) {
    return Lower((o.schema.empty() ? std::string("{{.AppSchemaName}}") : o.schema) + "." + o.name);
}

TEST(Registry, RegistersEveryEmbeddedTextAndNothingWithoutOne) {
    const Registry& registry = InstallerRegistry();
    std::set<std::string> embedded;
    for (const auto& f : EmbeddedSqlFiles())
        embedded.insert(std::string(f.name));
    std::set<std::string> registered;
    for (const auto& [name, object] : registry.Objects()) {
        registered.insert(name);
        EXPECT_EQ(object.text, FindEmbeddedSql(name).value_or("")) << name;
    }
    for (const std::string& name : registry.FragmentFiles())
        EXPECT_TRUE(registered.insert(name).second) << name;
    EXPECT_EQ(registered, embedded);
}

TEST(Registry, TextsCreateTheirObjectUnderItsNameAndKind) {
    for (const auto& [name, o] : InstallerRegistry().Objects()) {
        const std::string text = Lower(CollapseBlanks(o.text));
        const std::string q = QualifiedName(o);
        switch (o.kind) {
            case ObjectKind::kProcedure:
                // The blank after the name matters: without it p_customer_receivable_money would
                // also be found in the text of p_customer_receivable_money_635820.
                EXPECT_TRUE(text.find("create procedure " + q + " ") != std::string::npos ||
                            text.find("create proc " + q + " ") != std::string::npos)
                    << name;
                EXPECT_NE(text.find("set nocount on"), std::string::npos) << name;
                break;
            case ObjectKind::kFunction:
                EXPECT_TRUE(text.find("create function " + q + "(") != std::string::npos ||
                            text.find("create function " + q + " (") != std::string::npos)
                    << name;
                break;
            case ObjectKind::kView:
                EXPECT_NE(text.find("create view " + q + " "), std::string::npos) << name;
                break;
            case ObjectKind::kTrigger:
                EXPECT_NE(text.find("create trigger "), std::string::npos) << name;
                break;
            case ObjectKind::kBatch:
                break;
        }
    }
}

// Every variable and every shared block a text names is one the installer has.
TEST(Registry, TextsFillWithoutMissingVariablesOrBlocks) {
    common::dbutil::SetAppSchemaForTest("shop1");
    for (const auto& [name, o] : InstallerRegistry().Objects()) {
        std::string sql;
        ASSERT_NO_THROW(sql = InstallerRegistry().Render(o, InstallSettings{})) << name;
        // A render that does not throw can still leave wrong text, so the result is also searched
        // for a missing-value mark and for a placeholder left unexpanded.
        EXPECT_EQ(sql.find("<no value>"), std::string::npos) << name;
        EXPECT_EQ(sql.find("{{"), std::string::npos) << name;
    }
    common::dbutil::SetAppSchemaForTest(std::nullopt);
}

// A list procedure's filter parameters, its terms and what its result query takes come from the
// filters its list binds: a term's quotes are doubled inside the procedure's literal.
TEST(Registry, ListProceduresTakeTheirFiltersFromTheListsDeclarations) {
    common::dbutil::SetAppSchemaForTest("shop1");
    const std::string sql =
        CollapseBlanks(InstallerRegistry().Render(InstallerRegistry().Get("p_sale_outbound_list"), {}));
    // The rendered string is complete by now, so the schema is cleared before the checks and later
    // tests do not inherit shop1.
    common::dbutil::SetAppSchemaForTest(std::nullopt);
    // Defaults switch a filter off: @state = -1 is not in (0, 1), so its term is not added. In the
    // manual code term the four quotes sit inside a literal, so the statement that runs reads
    // isnull(a.Manual_ID, '').
    for (const char* piece : {
             "@resdata varchar(100) = '', @keywords varchar(100) = '', @code varchar(100) = '',",
             "@state int = -1, @recv_state int = -1, @created_begin varchar(10) = '',",
             "@cuser_id varchar(100) = '', @version635 bit = 0,",
             "if isnull(@manual_code, '') <> '' set @sql = @sql + N' and charindex(@manual_code, "
             "isnull(a.Manual_ID, '''')) > 0'",
             "if @state in (0, 1) set @sql = @sql + N' and isnull(cast(a.Posted as int), 0) = @state'",
             "set @params = N'@keywords varchar(100), @code varchar(100),",
             "@exclude_shop_receive_id varchar(100), @cuser_id varchar(100), @userid varchar(100)'",
             "exec sp_executesql @sql, @params, @keywords, @code, @manual_code,",
             "select top (@limit) ' + @page + N' from ' + @table + N' t where t.id > @offset order by t.id'",
         })
        EXPECT_NE(sql.find(piece), std::string::npos) << piece;
    // The procedure reads these in terms of its own, not through the filter block.
    EXPECT_EQ(sql.find("@for varchar(100),"), std::string::npos);
    // The comma straight after the type tells the two lists apart: the procedure's own header has
    // @recv_state int = -1, while a parameter list for sp_executesql would hold this form.
    EXPECT_EQ(sql.find("@recv_state int,"), std::string::npos);
}

// A procedure that writes one filter into several statements takes each statement's terms from its
// own set over the one parameter list; a set may name only parameters of that list.
TEST(Registry, FilterSetsGiveEachStatementItsOwnTerms) {
    common::dbutil::SetAppSchemaForTest("shop1");
    const std::string sql = CollapseBlanks(
        InstallerRegistry().Render(InstallerRegistry().Get("p_customer_receivable_detail_list"), {}));
    // One @keywords parameter is tested against three different columns, as each statement has its
    // own terms. The date term keeps the end day itself: a receipt on that day gives a datediff of
    // 0, which passes.
    for (const char* piece : {
             "@resdata varchar(100) = '', @keywords varchar(100) = '', @code varchar(100) = '',",
             "@bill_type varchar(50) = '', @erp_version varchar(50) = ''",
             "set @sql = @sql + N' and charindex(@keywords, a.DeliveryID) > 0'",
             "set @sql = @sql + N' and charindex(@keywords, a.PureceiptID) > 0'",
             "set @sql = @sql + N' and charindex(@keywords, v.BillID) > 0'",
             "if isnull(@bill_end, '') <> '' set @sql = @sql + N' and datediff(day, a.Receipt_Date, "
             "@bill_end) >= 0'",
             "(@bill_type = N''出货'' and v.[Type] in (N''批发'', N''配货出货''))",
             "set @params = N'@keywords varchar(100), @code varchar(100), @customer_id varchar(100),",
         })
        EXPECT_NE(sql.find(piece), std::string::npos) << piece;

    Registry registry;
    registry.AddFragments("list_procedure_blocks");
    services::FilterDecl keywords;
    keywords.param = "keywords";
    services::FilterDecl other = keywords;
    other.param = "no_such";
    other.condition = "a.x = @no_such";
    const std::vector<services::FilterDecl> filters = {keywords};
    const std::vector<services::FilterSet> sets = {{"Sales", {other}}};
    const SqlObject& o = registry.AddProcedure("p_customer_receivable_detail_list").FilteredBy(filters, sets);
    // FilteredBy accepts the set; the parameter missing from the filters list comes out only when
    // the text is rendered.
    EXPECT_THROW(registry.Render(o, {}), std::logic_error);
    common::dbutil::SetAppSchemaForTest(std::nullopt);
}

// The shared blocks go after every text: outside their definitions they may neither write nor
// trim what stands before them, and each is called by some text or block.
TEST(Registry, SharedBlocksLeaveTheTextBeforeThemAloneAndAreAllUsed) {
    common::dbutil::SetAppSchemaForTest("shop1");
    const Registry& registry = InstallerRegistry();
    // The prefix ends in a blank and a line break: a trim mark outside a definition would eat
    // them, and stray text would be added after them. Only the unchanged prefix passes.
    EXPECT_EQ(common::dbutil::ParseTplSql("end \n" + registry.Fragments()), "end \n");
    common::dbutil::SetAppSchemaForTest(std::nullopt);
    const std::regex define(R"re(\{\{define "(\w+)"\}\})re");
    const std::string fragments = registry.Fragments();
    size_t blocks = 0;
    for (std::sregex_iterator it(fragments.begin(), fragments.end(), define), end; it != end; ++it) {
        ++blocks;
        // The call is left open after the name, so it matches whatever argument follows; both the
        // plain and the left-trimming form count.
        const std::string call = "template \"" + (*it)[1].str() + "\"";
        const auto calls = [&](std::string_view text) {
            return text.find("{{" + call) != std::string_view::npos ||
                   text.find("{{- " + call) != std::string_view::npos;
        };
        // A block may also serve another block that a text calls.
        const bool used =
            calls(fragments) || std::any_of(registry.Objects().begin(), registry.Objects().end(),
                                            [&](const auto& o) { return calls(o.second.text); });
        EXPECT_TRUE(used) << (*it)[1].str();
    }
    // Without this, a pattern that matched no definition would let the loop pass with nothing
    // checked.
    EXPECT_GT(blocks, 0u);
}

TEST(Registry, EncryptsProceduresAndFunctionsButNotViews) {
    for (const auto& [name, o] : InstallerRegistry().Objects()) {
        const bool code = o.kind == ObjectKind::kProcedure || o.kind == ObjectKind::kFunction;
        // pkx_GetSupplyAccount stays readable in the database; every other routine is encrypted.
        EXPECT_EQ(o.encrypted, code && name != "pkx_GetSupplyAccount") << name;
        size_t marks = 0;
        // Moving one character past a hit is enough to find the next. pkx_GetSupplyAccount needs
        // its one marker too, although its encrypted flag is off: the count depends on the kind
        // alone.
        for (size_t at = 0; (at = o.text.find("{{.WithEncryption}}", at)) != std::string_view::npos; ++at)
            ++marks;
        EXPECT_EQ(marks, code ? 1u : 0u) << name;
    }
}

TEST(Registry, KindsFollowTheCreationOrder) {
    const Registry& registry = InstallerRegistry();
    for (const auto& c : FuncCreationOrder()) {
        for (const auto& o : c.objects) {
            const SqlObject* object = registry.Find(o);
            // Names in the order that have no registered object are passed over, not failed; the
            // prefix rule applies to the rest.
            if (!object) continue;
            EXPECT_EQ(object->kind, o.starts_with("f_") ? ObjectKind::kFunction : ObjectKind::kProcedure)
                << o;
            EXPECT_TRUE(object->schema.empty()) << o;
        }
    }
    for (const auto& c : ViewCreationOrder()) {
        for (const auto& o : c.objects) {
            const SqlObject* object = registry.Find(o);
            if (!object) continue;
            EXPECT_EQ(object->kind, ObjectKind::kView) << o;
            EXPECT_TRUE(object->schema.empty()) << o;
        }
    }
}

// The 2008 dialect: what SQL Server 2008 R2 does not know may not appear in any text.
TEST(Registry, TextsKeepToSqlServer2008) {
    // Patterns are in lower case because each text is lowered first. Function names need an
    // opening parenthesis, so a column called format is no hit, and [^;]* keeps OFFSET and FETCH
    // within one statement. The paging parameter @offset alone passes.
    const std::pair<const char*, const char*> forbidden[] = {
        {R"(\boffset\b[^;]*\brows?\b\s+fetch\b)", "OFFSET/FETCH"},
        {R"(\biif\s*\()", "IIF"},
        {R"(\bconcat\s*\()", "CONCAT"},
        {R"(\bformat\s*\()", "FORMAT"},
        {R"(\btry_(convert|cast|parse)\s*\()", "TRY_CONVERT"},
        {R"(\bthrow\b)", "THROW"},
        {R"(\bstring_agg\b)", "STRING_AGG"},
        {R"(\bdrop\s+\w+\s+if\s+exists\b)", "DROP IF EXISTS"},
        {R"(\bcreate\s+or\s+alter\b)", "CREATE OR ALTER"},
        {R"(\bdatediff_big\b)", "DATEDIFF_BIG"},
        {R"(\bchoose\s*\()", "CHOOSE"},
        {R"(\beomonth\s*\()", "EOMONTH"},
    };
    for (const auto& file : EmbeddedSqlFiles()) {
        const std::string text = Lower(file.text);
        for (const auto& [pattern, what] : forbidden) {
            EXPECT_FALSE(std::regex_search(text, std::regex(pattern))) << file.path << " uses " << what;
        }
    }
}

TEST(Registry, RefusesTextlessAndDoubleRegistrations) {
    Registry registry;
    EXPECT_THROW(registry.AddProcedure("p_no_such_text"), std::logic_error);
    registry.AddProcedure("p_cleardata");
    EXPECT_THROW(registry.AddProcedure("p_cleardata"), std::logic_error);
    // Get throws for a name this registry does not hold, whereas FindStep below answers with
    // nullptr.
    EXPECT_THROW(registry.Get("p_clearrptdata"), std::logic_error);
    registry.AddStep("CreateAppPatch", [](Installer&) {});
    EXPECT_THROW(registry.AddStep("CreateAppPatch", [](Installer&) {}), std::logic_error);
    EXPECT_NE(registry.FindStep("CreateAppPatch"), nullptr);
    EXPECT_EQ(registry.FindStep("CreateGoodsPatch"), nullptr);
    registry.AddFragments("list_procedure_blocks");
    EXPECT_THROW(registry.AddFragments("list_procedure_blocks"), std::logic_error);
    EXPECT_THROW(registry.AddFragments("no_such_blocks"), std::logic_error);
}

// Runs only an object's completion on empty variables, with no rendering, so a test sees just what
// the settings add. Needs an object registered with a completion.
TplVars Complete(std::string_view object, const InstallSettings& settings) {
    TplVars vars;
    InstallerRegistry().Get(object).complete(settings, vars);
    return vars;
}

TEST(Completion, CustomerMobileFollowsTheErpVersion) {
    struct Case {
        const char* version;
        const char* mobile;
    };
    // 635 and 820 take the trimmed tel1 column; an unset or unknown version falls back to
    // a.mobile.
    for (const Case& c : {Case{"635", "rtrim(a.tel1)"}, Case{"820", "rtrim(a.tel1)"}, Case{"", "a.mobile"},
                          Case{"zavudodo", "a.mobile"}}) {
        InstallSettings settings;
        settings.erp_version = c.version;
        EXPECT_EQ(Complete("v_customer", settings)["CustomerMobile"], c.mobile) << c.version;
    }
}

TEST(Completion, GoodsViewTakesAvatarStampAndQuotedSupplierCodeColumn) {
    InstallSettings settings;
    settings.app_schema = "shop1";
    auto vars = Complete("v_goods", settings);
    EXPECT_EQ(vars["GoodsAvatarUrl"], "b.avatar_url");
    EXPECT_EQ(vars["CsGoodsCode"], "cast('' as varchar(50))");

    settings.avatar_url_add_ts = true;
    settings.goods_supplier_goods_code_field = R"(cs"code]; drop table x--)";
    vars = Complete("v_goods", settings);
    EXPECT_EQ(vars["GoodsAvatarUrl"], "shop1.f_url_add_timestamp(b.avatar_url)");
    // The quote inside is doubled and the whole is put in quotes, so cs"code becomes cs""code and
    // the rest, bracket and semicolon included, stays part of one column name.
    EXPECT_EQ(vars["CsGoodsCode"], R"(a."cs""code]; drop table x--")");
}

TEST(Completion, StaticFileTestLooksIntoEachTableOfTheApplicationSchema) {
    InstallSettings settings;
    settings.app_schema = "shop1";
    // The schema comes from settings.app_schema here, so the checks must name shop1 and not dbo.
    const std::string checks = Complete("f_is_used_static_file", settings)["StaticFileChecks"];
    EXPECT_NE(checks.find("select 1 from shop1.ztuser where static_file_id = @fileId"), std::string::npos);
    EXPECT_NE(checks.find("select 1 from shop1.goods_color_image where static_file_id = @fileId"),
              std::string::npos);
    EXPECT_EQ(checks.find("dbo."), std::string::npos);
}

}  // namespace
}  // namespace tools::initdb
