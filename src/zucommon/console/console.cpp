/*
 * Writes coloured text, errors and a spinner to the terminal and runs the two cipher dialogues.
 * The coloured output goes through ColorPrint, and CmdEncrypt and CmdDecrypt differ only in the
 * prompts and the cipher function they hand to CipherDialogue.
 */
#include "zucommon/console/console.h"

#include <array>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "zucommon/util/cipher.h"
#include "zucommon/util/files.h"

namespace zucommon::console {

namespace {

// The numbers are ANSI escape codes: 30 to 37 set the text colour, and the background code is the
// same number plus 10.
struct Colour {
    std::string_view name;
    int foreground;
    int background;
};

constexpr std::array<Colour, 8> kColours = {{
    {"black", 30, 40},
    {"red", 31, 41},
    {"green", 32, 42},
    {"yellow", 33, 43},
    {"blue", 34, 44},
    {"fuchsia", 35, 45},
    {"ultramarine", 36, 46},
    {"white", 37, 47},
}};

// Null for an unknown name, the empty one included, which ColorPrint takes as "leave this side
// uncoloured".
const Colour* FindColour(std::string_view name) {
    for (const auto& c : kColours) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// Console input is read like a line scanner with a 64 KiB buffer: a line
// must fit with its line end, a longer one reads as empty.
constexpr size_t kMaxLine = 64 * 1024;

using Cipher = std::string (*)(std::string_view, std::string_view);

// Takes the typed line or, when that is empty, the content of a named file. An empty file name or
// an empty file ends the dialogue without a message.
void CipherDialogue(std::string_view string_key, std::string_view file_prompt, std::string_view label,
                    Cipher cipher) {
    std::cout << "请输入字符串: " << std::flush;
    std::string text = ReadLine(std::cin);
    // A line over the length limit also reads as empty and so leads to the file prompt.
    if (text.empty()) {
        std::cout << file_prompt << std::flush;
        const std::string file = ReadLine(std::cin);
        if (file.empty()) return;
        // Binary mode keeps the bytes as they are, with no line-end translation before the cipher
        // sees them.
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            OutputError(util::OsErrorText("open", file, errno));
            return;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            OutputError(util::OsErrorText("read", file, errno));
            return;
        }
        if (text.empty()) return;
    }
    std::string result;
    try {
        result = cipher(text, string_key);
    } catch (const util::Error& e) {
        OutputError(e);
        return;
    }
    std::cout << label;
    // An empty result prints "success", so that the label is not followed by nothing.
    ColorPrint(result.empty() ? std::string_view("success") : std::string_view(result), "green", "", true);
}

}  // namespace

void ColorPrint(std::string_view text, std::string_view foreground, std::string_view background,
                bool newline) {
    const Colour* fg = FindColour(foreground);
    const Colour* bg = FindColour(background);
    std::string out;
    // Example: red on white gives the codes 31;47, red alone gives 31. With no known colour the
    // text goes out without any escape sequence.
    if (fg != nullptr || bg != nullptr) {
        std::string codes;
        if (fg != nullptr) codes = std::to_string(fg->foreground);
        if (bg != nullptr) {
            if (!codes.empty()) codes.push_back(';');
            codes.append(std::to_string(bg->background));
        }
        out = "\x1b[" + codes + "m" + std::string(text) + "\x1b[0m";
    } else {
        out = text;
    }
    if (newline) out += '\n';
    std::cout << out << std::flush;
}

util::Error OutputError(std::string_view text) {
    ColorPrint(text, "red", "", true);
    return util::Error(std::string(text));
}

// Returns a reference to its argument, so the result is valid only as long as that exception is.
const std::exception& OutputError(const std::exception& error) {
    ColorPrint(error.what(), "red", "", true);
    return error;
}

void SpinnerEx(std::chrono::milliseconds interval, std::shared_future<void> stop, std::string_view text) {
    static constexpr char kFrames[] = {'-', '\\', '|', '/'};
    for (size_t i = 0;; i = (i + 1) % 4) {
        // Polled before each frame, so a stop that is already ready prints nothing.
        if (stop.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
        std::cout << '\r' << text << kFrames[i] << std::flush;
        // Serves as the sleep between frames but ends early once stop is ready. No newline is
        // written at the end, so the cursor stays on the spinner's line.
        stop.wait_for(interval);
    }
}

std::string ReadLine(std::istream& in) {
    std::string line;
    char c = 0;
    bool too_long = false;
    while (in.get(c)) {
        if (c == '\n') break;
        // Up to 65535 characters fit before the line end; one more marks the line as too long.
        // Reading goes on to the newline, so the next call starts on a fresh line.
        if (line.size() + 1 >= kMaxLine) {
            too_long = true;
            continue;  // the rest of the line is dropped with it
        }
        line.push_back(c);
    }
    if (too_long) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void CmdEncrypt(std::string_view string_key) {
    CipherDialogue(string_key, "请输入需要加密的文件名: ", "加密后的字符串: ", &util::EncryptStr);
}

void CmdDecrypt(std::string_view string_key) {
    CipherDialogue(string_key, "请输入需要解密的文件名: ", "解密后的字符串: ", &util::DecryptStr);
}

}  // namespace zucommon::console
