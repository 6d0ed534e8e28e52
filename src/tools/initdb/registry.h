#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace services {
struct FilterDecl;
struct FilterSet;
}  // namespace services

namespace tools::initdb {

struct Installer;
struct InstallSettings;

/// Template variables handed to ExecTplSql beside AppSchemaName and RptSchemaName
/// (the same type as common::dbutil::TplVars).
using TplVars = std::map<std::string, std::string, std::less<>>;

enum class ObjectKind {
    kProcedure,
    kFunction,  // scalar function
    kView,
    kTrigger,
    kBatch,  // DDL or data batch run as it stands, never dropped
};

/// One named T-SQL object the installer can create. Texts of procedures and
/// functions write "{{.WithEncryption}}" where SQL Server takes "with encryption";
/// the installer fills it from `encrypted`.
struct SqlObject {
    std::string name;
    ObjectKind kind = ObjectKind::kProcedure;
    bool encrypted = false;
    std::string schema;  // empty: the application schema
    std::string_view text;
    // Fills further template variables from the installation's settings
    // (texts that differ by ERP version or configuration).
    std::function<void(const InstallSettings&, TplVars&)> complete;
    // The filters of a list procedure, as its list binds them (services/list_filters.h): the text
    // ranges over them in the list_filter_* blocks.
    const std::vector<services::FilterDecl>* filters = nullptr;
    // Terms of single statements over those filters' parameters, as .Sets.<name>.
    const std::vector<services::FilterSet>* filter_sets = nullptr;

    SqlObject& Unencrypted() {
        encrypted = false;
        return *this;
    }
    SqlObject& InSchema(std::string fixed_schema) {
        schema = std::move(fixed_schema);
        return *this;
    }
    SqlObject& FilteredBy(const std::vector<services::FilterDecl>& list_filters) {
        filters = &list_filters;
        return *this;
    }
    SqlObject& FilteredBy(const std::vector<services::FilterDecl>& list_filters,
                          const std::vector<services::FilterSet>& sets) {
        filters = &list_filters;
        filter_sets = &sets;
        return *this;
    }
    SqlObject& CompletedBy(std::function<void(const InstallSettings&, TplVars&)> fn) {
        complete = std::move(fn);
        return *this;
    }
};

/// A step of the patch order: throws zucommon::util::Error on failure.
using StepFn = std::function<void(Installer&)>;

/// The named SQL objects and patch steps that the areas of the server register.
/// Each area has one registration function, called by BuildRegistry.
class Registry {
public:
    /// Register an object whose text is the embedded .sql file of the same name.
    /// Procedures and functions are encrypted unless Unencrypted() is called.
    /// Throws std::logic_error when the file is missing or the name is taken.
    SqlObject& Add(std::string name, ObjectKind kind);
    SqlObject& AddProcedure(std::string name) { return Add(std::move(name), ObjectKind::kProcedure); }
    SqlObject& AddFunction(std::string name) { return Add(std::move(name), ObjectKind::kFunction); }
    SqlObject& AddView(std::string name) { return Add(std::move(name), ObjectKind::kView); }
    SqlObject& AddTrigger(std::string name) { return Add(std::move(name), ObjectKind::kTrigger); }
    SqlObject& AddBatch(std::string name) { return Add(std::move(name), ObjectKind::kBatch); }

    /// Register a report whose list procedure `<stem>_list` has `<stem>_make` make a new query's
    /// run: both take the list's filters and the variables `kind`, and LineMake names the maker.
    void AddMadeReport(const std::string& stem, const std::vector<services::FilterDecl>& filters,
                       TplVars kind);

    /// Register the implementation of a patch step of PatchOrder().
    void AddStep(std::string name, StepFn fn);

    /// Register the embedded .sql file `name` as shared fragments: named blocks written
    /// {{define "block"}}…{{end -}}, which every object's text may call as {{template "block" .}}.
    /// Throws std::logic_error when the file is missing or already registered.
    void AddFragments(std::string name);

    /// The text the installer sends for `object`: its template filled with the schema names,
    /// WithEncryption, the object's own variables and the shared fragments.
    /// Throws zucommon::util::Error when the text does not fill.
    std::string Render(const SqlObject& object, const InstallSettings& settings) const;

    const SqlObject* Find(std::string_view name) const;
    /// Like Find, but a missing name is a programming error (std::logic_error).
    const SqlObject& Get(std::string_view name) const;
    const StepFn* FindStep(std::string_view name) const;

    const std::map<std::string, SqlObject, std::less<>>& Objects() const { return objects_; }
    std::vector<std::string> StepNames() const;
    /// The names of the registered fragment files.
    const std::vector<std::string>& FragmentFiles() const { return fragment_files_; }
    /// Every fragment file's text, one after another.
    const std::string& Fragments() const { return fragments_; }

private:
    std::map<std::string, SqlObject, std::less<>> objects_;
    std::map<std::string, StepFn, std::less<>> steps_;
    std::vector<std::string> fragment_files_;
    std::string fragments_;
};

/// Every object and step the server carries, registered once per process.
const Registry& InstallerRegistry();

/// A registry filled by every area's registration function.
Registry BuildRegistry();

}  // namespace tools::initdb
