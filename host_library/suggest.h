// "Did you mean": the choice closest to a word that names none of them,
// for command names, options, keys, operation names and channel names.
#ifndef VOP_HOST_SUGGEST_H
#define VOP_HOST_SUGGEST_H

#include <string>
#include <vector>

namespace vop_host {

// The number of single-character insertions, deletions, substitutions
// and swaps of neighbours that turn a into b; letters that differ only in
// case count half, rounded up for the whole word.
std::size_t EditDistance(const std::string& a, const std::string& b);

// The choice closest to word, or "" when none is close enough to be what
// was meant: within a third of the word's length (at least one edit), or
// the same but for case. Ties go to the earlier choice.
std::string Closest(const std::string& word, const std::vector<std::string>& choices);

// " (did you mean 'x'?)" for the closest choice, or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& choices);

// The same, and when no choice is close, the choices that hold the word
// (as a part of at least three letters, in any case), or whose words each
// word of it begins or is a typo of, in order ("CursorPick" of
// CursorPlanePick, "--fr" of --frames, "Smoth" of VectorSmooth), the word
// also read as the names spell it ("Normalise" as normalize), when they are
// at most three: " (did you mean 'VectorSmooth' or 'VectorTimeSmooth'?)".
std::string DidYouMeanOrHolding(const std::string& word, const std::vector<std::string>& choices);

// "a, b and c"
std::string JoinChoices(const std::vector<std::string>& choices, const char* last = " and ");

}  // namespace vop_host

#endif  // VOP_HOST_SUGGEST_H
