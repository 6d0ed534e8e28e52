#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "httpsrv/srvbase/template.h"

namespace httpsrv::srvbase {

/// A fresh table of the 21 functions every page and UI template may call:
/// arrayLen addInt multiInt divideInt divideInt2 mapVal mapValStr emptyZero
/// trim left right padLeft padRight padCenter gbkPadRight2 gbkPadLeft2
/// gbkPadCenter2 fixed2 empty num2Cny unicode.
FuncMap GetTplFuncMap();

/// The same table, built once; the template-file entries use it when given none.
const FuncMap& DefaultTplFuncMap();

/// The amount in Chinese capital numerals: 1001.01 gives 壹仟零壹元零壹分, 0 gives 整;
/// a negative amount is preceded by 负. Throws zucommon::util::Error when the
/// amount has more than 14 digits of fen or is not a number.
std::string ConvertNumToCny(double x);

/// Replaces control characters (U+0000-U+001F, U+007F-U+009F) by \uXXXX escapes
/// and bytes that are not UTF-8 by U+FFFD.
std::string convertControlChars(std::string_view text);

/// The length of `text` in GBK bytes: 1 for ASCII, 2 for a Chinese character,
/// 1 for a character GBK cannot encode.
std::size_t GbkLength(std::string_view text);

/// A value as text by the template functions' rule: a text as it is, numbers in
/// plain decimal (12.5, 100, never an exponent), true / false, anything else empty.
std::string TplValueText(const Value& v);

}  // namespace httpsrv::srvbase
