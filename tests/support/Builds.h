// The builds of a builder, one family of overloads for all four, so that a
// check written once goes over every builder, every dialect and both ways of
// building:
//
//   Built(sel, SqlDialect::MySQL, Way::Literal)     {BuildSELECT(MySQL), {}}
//   Built(sel, SqlDialect::MySQL, Way::Parameters)  BuildSELECTWithParameters(MySQL)
//   PlainBuild(sel)                                 BuildSELECT(), no dialect
//
// Free of any test framework, so that a fuzz target can include it as well as
// a test.
#pragma once

#include <ostream>
#include <string>

#include <tolvane/SqlStatement.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>

namespace tolvane::testsupport {

// The two ways of building a statement for an engine: values written into
// the text as the dialect's literals, or placeholders with parameters.
enum class Way { Literal, Parameters };

inline const char* NameOf(Way way) {
    return way == Way::Literal ? "Literal" : "Parameters";
}
// How GoogleTest prints a Way, found by argument-dependent lookup.
inline void PrintTo(Way way, std::ostream* os) {
    *os << NameOf(way);
}

// A builder's statement for a dialect, built one way: the literal text
// without parameters, or the text with placeholders and its parameters.
inline SqlStatement Built(const clsINSERT& b, SqlDialect dialect, Way way) {
    if (way == Way::Parameters) return b.BuildINSERTWithParameters(dialect);
    SqlStatement st;
    st.text = b.BuildINSERT(dialect, st.error);
    return st;
}
inline SqlStatement Built(const clsUPDATE& b, SqlDialect dialect, Way way) {
    if (way == Way::Parameters) return b.BuildUPDATEWithParameters(dialect);
    SqlStatement st;
    st.text = b.BuildUPDATE(dialect, st.error);
    return st;
}
inline SqlStatement Built(const clsSELECT& b, SqlDialect dialect, Way way) {
    if (way == Way::Parameters) return b.BuildSELECTWithParameters(dialect);
    SqlStatement st;
    st.text = b.BuildSELECT(dialect, st.error);
    return st;
}
inline SqlStatement Built(const clsDELETE& b, SqlDialect dialect, Way way) {
    if (way == Way::Parameters) return b.BuildDELETEWithParameters(dialect);
    SqlStatement st;
    st.text = b.BuildDELETE(dialect, st.error);
    return st;
}

// A failed build: no text, no parameters, and a reason.
inline bool Failed(const SqlStatement& st) {
    return st.text.empty() && st.parameters.empty() && !st.error.empty();
}

// The build without a dialect, which must equal the Standard literal build.
inline std::string PlainBuild(const clsINSERT& b) {
    return b.BuildINSERT();
}
inline std::string PlainBuild(const clsUPDATE& b) {
    return b.BuildUPDATE();
}
inline std::string PlainBuild(const clsSELECT& b) {
    return b.BuildSELECT();
}
inline std::string PlainBuild(const clsDELETE& b) {
    return b.BuildDELETE();
}

}  // namespace tolvane::testsupport
