/*
 * Runs the console side of three commands: the confirmed database update, a one-command prompt and
 * the emptying of the trash folder. Results go to the console, not back to the caller. InitDB
 * reads the configuration before it asks anything, and leaves all work on the database to the
 * steps it is given.
 */
#include "tools/initdb/initdb.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <string>

#include "common/config/config.h"
#include "daemons/deleted_files.h"
#include "zucommon/console/console.h"
#include "zucommon/util/error.h"

namespace tools::initdb {

namespace console = zucommon::console;

void InitDB(const std::function<void()>& steps) {
    // A pointer, because the reference from ReadConfig is needed after the try block ends.
    const common::config::Config* config = nullptr;
    try {
        config = &common::config::ReadConfig();
    } catch (const zucommon::util::Error& e) {
        console::ColorPrint(e.what(), "red", "", true);
        return;
    }
    const std::string& schema = config->database.schema;
    std::cout << "当前数据库Schema为 " << (schema.empty() ? "dbo" : schema) << "\n";
    std::cout << "确认要更新数据库[yes/no]: " << std::flush;
    std::string answer = console::ReadLine(std::cin);
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Lower-casing lets YES or Yes pass; an empty line or other text cancels before any step runs.
    if (answer != "yes") {
        console::ColorPrint("操作取消", "ultramarine", "", true);
        return;
    }
    // An Error from a step ends here as red text, without the success line.
    try {
        steps();
    } catch (const zucommon::util::Error& e) {
        console::ColorPrint(e.what(), "red", "", true);
        return;
    }
    console::ColorPrint("更新数据库成功", "green", "", true);
}

void Debug() {
    std::cout << "请输入命令: " << std::flush;
    const std::string command = console::ReadLine(std::cin);
    if (command.empty()) return;
    if (command == "^decrypt$") {
        console::CmdDecrypt(common::config::ReadConfig().extra.cipher_key);
        return;
    }
    console::ColorPrint("done", "green", "", true);
}

void Clear() {
    std::cout << "清理无效的资源\n\n" << std::flush;
    try {
        daemons::ClearDeletedFiles();
    } catch (const zucommon::util::Error& e) {
        console::OutputError(e);
        return;
    }
    console::ColorPrint("done", "green", "", true);
}

}  // namespace tools::initdb
