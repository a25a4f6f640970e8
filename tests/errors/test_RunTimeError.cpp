// Run-time errors and the conversion of caught exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <system_error>

#include "db/DaoError.h"
#include "errors/RunTimeError.h"
#include "support/HookRecorder.h"

namespace {

// Each case pairs a callable that throws with the error number and description that the conversion
// is expected to give for what it throws.
struct ConversionCase { std::function<void()> raise; long number; std::string description; };

TEST(RunTimeError, CaughtExceptionsBecomeNumberAndDescription) {
    // The rows cover several inputs: the program's own error with default and explicit text, the
    // data-access error, several standard library exceptions, a thrown int with no exception type
    // at all, and filesystem and system errors whose text is built from the path or the error
    // code.
    const ConversionCase cases[] = {
        {[] { throw RunTimeError(6); }, 6, "Overflow"},
        {[] { throw RunTimeError(11); }, 11, "Division by zero"},
        {[] { throw RunTimeError(-2147220504, "Invalid object type: 2", "CErr_ZUR"); }, -2147220504,
         "Invalid object type: 2"},
        {[] { throw dao::DaoError(3061, "Too few parameters. Expected 1."); }, 3061,
         "Too few parameters. Expected 1."},
        {[] { throw std::bad_alloc(); }, 7, "Out of memory"},
        {[] { throw std::out_of_range("vector"); }, 9, "Subscript out of range"},
        {[] { throw std::overflow_error("big"); }, 6, "Overflow"},
        {[] { throw std::range_error("big"); }, 6, "Overflow"},
        {[] { throw std::invalid_argument("bad letter"); }, 5, "bad letter"},
        {[] { throw std::runtime_error("something"); }, 51, "something"},
        {[] { throw 42; }, 51, "Internal error"},
        {[] { throw std::filesystem::filesystem_error("x", "/no/file", std::make_error_code(std::errc::no_such_file_or_directory)); },
         53, "File not found: /no/file"},
        {[] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); }, 70,
         "Permission denied"},
    };
    // i only labels failures, so a failing row can be found by its position in the table.
    int i = 0;
    for (const auto& c : cases) {
        try {
            c.raise();
            // Reached only if the callable returned normally, which would leave the row's
            // expectations unchecked.
            ADD_FAILURE() << "case " << i << " raised nothing";
        } catch (...) {
            // Called inside catch (...) so that the exception now being handled is the one
            // converted.
            const ErrInfo e = ErrFromCurrentException();
            EXPECT_EQ(e.Number, c.number) << "case " << i;
            EXPECT_EQ(e.Description, c.description) << "case " << i;
        }
        ++i;
    }
    // With a null exception pointer there is nothing to convert, and the result is expected to be
    // number 0 with an empty description.
    const ErrInfo none = ErrFromException(nullptr);
    EXPECT_EQ(none.Number, 0);
    EXPECT_EQ(none.Description, "");
}

TEST(RunTimeError, SourceAndLineAreKept) {
    try {
        // The third and fourth arguments are the source and the line, and both are expected to
        // reach ErrInfo unchanged.
        throw RunTimeError(13, "Type mismatch", "CWinPos", 77);
    } catch (...) {
        const ErrInfo e = ErrFromCurrentException();
        EXPECT_EQ(e.Source, "CWinPos");
        EXPECT_EQ(e.Line, 77);
    }
}

TEST(RunTimeError, StandardDescriptions) {
    EXPECT_EQ(RunTimeErrorDescription(5), "Invalid procedure call or argument");
    EXPECT_EQ(RunTimeErrorDescription(9), "Subscript out of range");
    EXPECT_EQ(RunTimeErrorDescription(13), "Type mismatch");
    EXPECT_EQ(RunTimeErrorDescription(91), "Object variable or With block variable not set");
    EXPECT_EQ(RunTimeErrorDescription(94), "Invalid use of Null");
    // A number with no text of its own falls back to the generic application-defined description.
    EXPECT_EQ(RunTimeErrorDescription(12345), "Application-defined or object-defined error");
    EXPECT_EQ(RunTimeError(70).Description(), "Permission denied");
}

TEST(RunTimeError, RoutineErrorBoxReadsErrorNumberSeparatorDescription) {
    // The recorder captures each message box in order instead of showing it, so the prompts can be
    // read back.
    vtest::HookRecorder rec;
    ShowRoutineError("ParsePath", ErrInfo{13, "Type mismatch", {}, 0});
    // The third argument replaces the default ". " between number and description, as the second
    // recorded prompt shows.
    ShowRoutineError("IsZLS_Err", ErrInfo{5, "Invalid procedure call or argument", {}, 0}, ", ");
    try {
        throw RunTimeError(9);
    } catch (...) {
        // With no ErrInfo given, this overload converts the exception currently being handled,
        // here error 9 with its standard text.
        ShowRoutineError("MenuItem");
    }
    ASSERT_EQ(rec.messages.size(), 3u);
    EXPECT_EQ(rec.messages[0].prompt, "Error: 13. Type mismatch");
    EXPECT_EQ(rec.messages[0].title, "ParsePath");
    EXPECT_EQ(rec.messages[0].buttons, vbOKOnly);
    EXPECT_EQ(rec.messages[1].prompt, "Error: 5, Invalid procedure call or argument");
    EXPECT_EQ(rec.messages[2].prompt, "Error: 9. Subscript out of range");
    EXPECT_EQ(rec.messages[2].title, "MenuItem");
}

} // namespace
