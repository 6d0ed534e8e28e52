#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zucommon::util {

/// A command-line option parser that behaves like Go's `flag` package: "-name"
/// or "--name", "-name=value", "-name value" for non-boolean options, "--"
/// ends the options, the first non-option word ends them too. Errors are
/// printed on the output followed by the usage; "-h"/"-help" print the usage
/// when the program defines no such option.
class FlagSet {
public:
    enum class OnError { kContinue, kExit };  // kExit: status 0 after help, 2 after an error
    enum class Outcome { kOk, kHelp, kError };

    /// `name` is shown in the default usage ("Usage of <name>:").
    FlagSet(std::string name, OnError on_error, std::ostream& out);
    ~FlagSet();
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;

    /// Defines an option; the pointer stays valid as long as the set. A
    /// back-quoted word in `usage` names the option's value in the listing.
    /// Throws std::logic_error when the name is defined twice.
    bool* Bool(const std::string& name, bool value, const std::string& usage);
    std::string* String(const std::string& name, const std::string& value, const std::string& usage);

    /// Replaces the default usage ("Usage of <name>:" and the listing).
    void SetUsage(std::function<void()> usage);
    void Usage() const;
    /// The listing of every option, sorted by name, on the set's output.
    void PrintDefaults() const;

    Outcome Parse(const std::vector<std::string>& args);
    /// The words after the options.
    const std::vector<std::string>& Args() const { return rest_; }
    /// The text of the last parse error (empty after kOk and kHelp).
    const std::string& ErrorText() const { return error_; }

private:
    struct Flag;
    Outcome Fail(std::string text);
    Flag& Define(const std::string& name, const std::string& usage, bool is_bool, std::string def);

    std::string name_;
    OnError on_error_;
    std::ostream& out_;
    std::function<void()> usage_;
    std::map<std::string, std::unique_ptr<Flag>> flags_;
    std::vector<std::string> rest_;
    std::string error_;
};

/// `text` as a Go %q literal: double quotes, `\"` `\\`, control characters
/// and invalid UTF-8 escaped, printable characters kept.
std::string GoQuote(const std::string& text);

}  // namespace zucommon::util
