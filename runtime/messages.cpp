#include "runtime/messages.h"

#include <array>
#include <string_view>

#include "runtime/error_codes.h"

namespace rt {
namespace {

struct Message {
    std::uint16_t key;
    std::string_view text;
};

// Shift-JIS bytes; the comment shows each text as it reads.
// clang-format off
constexpr std::array MESSAGES{
    Message{languageMessageKey(ERROR_SYNTAX), "\x8D\x5C\x95\xB6\x82\xC9\x8C\xEB\x82\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7(ERR=2)"},  // 構文に誤りがあります(ERR=2)
    Message{languageMessageKey(ERROR_ILLEGAL_ARGUMENT), "\x88\xF8\x90\x94\x82\xAA\x8B\x96\x82\xB3\x82\xEA\x82\xE9\x94\xCD\x88\xCD\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=5)"},  // 引数が許される範囲ではありません(ERR=5)
    Message{languageMessageKey(ERROR_OVERFLOW), "\x8Cv\x8EZ\x8C\x8B\x89\xCA\x82\xAA\x83I\x81[\x83o\x81[\x83t\x83\x8D\x81[\x82\xB5\x82\xDC\x82\xB5\x82\xBD(ERR=6)"},  // 計算結果がオーバーフローしました(ERR=6)
    Message{languageMessageKey(ERROR_OUT_OF_MEMORY), "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=7)"},  // メモリが足りません(ERR=7)
    Message{languageMessageKey(ERROR_INDEX_RANGE), "\x94z\x97\xF1\x82\xCC\x93Y\x8E\x9A\x82\xAA\x8B\x96\x82\xB3\x82\xEA\x82\xE9\x94\xCD\x88\xCD\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=9)"},  // 配列の添字が許される範囲にありません(ERR=9)
    Message{languageMessageKey(ERROR_DIVISION_BY_ZERO), "0 \x82\xC5\x8F\x9C\x8EZ\x82\xB5\x82\xDC\x82\xB5\x82\xBD(ERR=11)"},  // 0 で除算しました(ERR=11)
    Message{languageMessageKey(ERROR_TYPE_MISMATCH), "\x95\xCF\x90\x94,\x8E\xAE\x82\xCC\x8C^\x82\xAA\x88\xEA\x92v\x82\xB5\x82\xDC\x82\xB9\x82\xF1(ERR=13)"},  // 変数,式の型が一致しません(ERR=13)
    Message{languageMessageKey(ERROR_STRING_SPACE), "\x95\xB6\x8E\x9A\x97\xCC\x88\xE6\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=14)"},  // 文字領域が足りません(ERR=14)
    Message{languageMessageKey(ERROR_STRING_TOO_COMPLEX), "\x95\xB6\x8E\x9A\x8E\xAE\x82\xAA\x95\xA1\x8EG\x82\xB7\x82\xAC\x82\xDC\x82\xB7(ERR=16)"},  // 文字式が複雑すぎます(ERR=16)
    Message{MESSAGE_UNDEFINED_ERROR, "\x96\xA2\x92\xE8\x8B`\x82\xCC\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD(ERR=\x3F\x3F)"},  // 未定義のエラーが発生しました(ERR=??)
    Message{MESSAGE_PRESS_ANY_KEY, "\x89\xBD\x82\xA9\x83L\x81[\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2"},  // 何かキーを押してください
    Message{MESSAGE_LINE_END, "\x0D\x0A"},
    Message{MESSAGE_MODULE, "module="},
    Message{MESSAGE_AT_ADDRESS, " at address "},
    Message{FATAL_STACK_OVERFLOW, "\x83X\x83^\x83" "b\x83N\x97\xCC\x88\xE6\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},  // スタック領域が足りません
    Message{STARTUP_DOS_TOO_OLD, "MS-DOS 2.10 \x88\xC8\x8D~\x82\xAA\x95K\x97v\x82\xC5\x82\xB7"},  // MS-DOS 2.10 以降が必要です
    Message{STARTUP_NO_MEMORY, "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},  // メモリが足りません
    Message{STARTUP_MEMORY_CHAIN_DESTROYED, "\x83\x81\x83\x82\x83\x8A\x82\xC9\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD"},  // メモリにエラーが発生しました
    Message{STARTUP_HEAP_INVALID, "\x83q\x81[\x83v\x97\xCC\x88\xE6\x82\xAA\x95s\x90\xB3\x82\xC5\x82\xB7"},  // ヒープ領域が不正です
    Message{0x9A02, "R6002\x0D\x0A- floating point not loaded"},
    Message{0x9AFF, "\x0D\x0Arun-time error "},
};
// clang-format on

const Message* find(std::uint16_t key) {
    for (const Message& m : MESSAGES) {
        if (m.key == key) return &m;
    }
    return nullptr;
}

}  // namespace

std::uint16_t messageKeyOf(std::uint16_t code) { return (code >= 1 && code <= 255) ? languageMessageKey(code) : code; }

bool hasMessage(std::uint16_t key) { return find(key) != nullptr; }

Text messageText(std::uint16_t key) {
    if (const Message* m = find(key)) return Text(m->text);
    if (key >= 0x1000 && key <= 0x10FF) return Text(find(MESSAGE_UNDEFINED_ERROR)->text);
    return Text();
}

}  // namespace rt
