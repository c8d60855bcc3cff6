/*
 * Guesses which name of a list a mistyped or half-remembered word stands for, and words the guess
 * as the tail of an error message. EditDistance scores a pair of names, Closest picks the best one
 * near enough, and DidYouMean wraps it in text. DidYouMeanOrHolding tries that first, then turns
 * to names that contain the word or match it part by part. No guess gives an empty string, so a
 * caller can append the result without a test.
 */
#include "suggest.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace vop_host {
namespace {

// tolower is undefined for negative values other than EOF, and bytes past 127 are negative where
// char is signed; hence the cast.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerText(std::string text) {
    for (char& c : text) c = Lower(c);
    return text;
}

// The words of a name, lower case: "CursorPlanePick" is cursor, plane,
// pick; "--all-diagnostics" all, diagnostics.
std::vector<std::string> WordsOf(const std::string& name) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool upper = std::isupper(c) != 0;
        const bool previousLower = i > 0 && std::islower(static_cast<unsigned char>(name[i - 1])) != 0;
        // A word ends at a character that is no letter or digit, which is dropped, or before a
        // capital that follows a small letter. A run of capitals stays together: "UVOffset" is the
        // one word "uvoffset".
        if (!std::isalnum(c) || (upper && previousLower)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (!std::isalnum(c)) continue;
        }
        word += Lower(name[i]);
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// British spellings as the names spell them: normalise, colour, centre.
std::string AsNamesSpellIt(std::string word) {
    static const std::pair<const char*, const char*> kSpellings[] = {
        {"isation", "ization"}, {"ise", "ize"}, {"yse", "yze"}, {"our", "or"}, {"tre", "ter"}};
    // Expects lower case and replaces a match anywhere in the word, so "noise" becomes "noize".
    // The caller therefore tries the word as written too.
    for (const auto& [from, to] : kSpellings) {
        const std::string f = from;
        for (std::size_t at = word.find(f); at != std::string::npos; at = word.find(f, at + 1)) {
            word.replace(at, f.size(), to);
        }
    }
    return word;
}

// Whether every word of the name begins a word of the choice, or is a
// typo of one, in order: "CursorPick" of CursorPlanePick, "Smoth" of
// VectorSmooth.
bool WordsMatch(const std::vector<std::string>& words, const std::vector<std::string>& choice) {
    constexpr std::size_t kShortestWord = 2;
    // Shared by all the words and moved on past each match, so a word of the choice is used at
    // most once and the order must agree.
    std::size_t at = 0;
    for (const std::string& w : words) {
        if (w.size() < kShortestWord) return false;
        bool found = false;
        for (; at < choice.size() && !found; ++at) {
            const std::string& c = choice[at];
            // Words of 4 or 5 letters may be one edit off and those of 6 two; shorter ones must
            // begin the choice's word exactly. "smoth" is one edit from "smooth", so it matches.
            const std::size_t allowed = w.size() >= 4 ? std::max<std::size_t>(1, w.size() / 3) : 0;
            found = c.compare(0, w.size(), w) == 0 || (allowed > 0 && EditDistance(w, c) <= allowed);
        }
        if (!found) return false;
    }
    // A name with no words, such as "--", would otherwise match every choice.
    return !words.empty();
}

}  // namespace

std::size_t EditDistance(const std::string& a, const std::string& b) {
    // Costs in halves: 2 an edit, 1 a change of case alone.
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] is the least cost of turning the first i characters of a into the first j of b; the
    // first row and column are pure insertions and deletions.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = 2 * i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = 2 * j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : Lower(a[i - 1]) == Lower(b[j - 1]) ? 1 : 2;
            std::size_t best = std::min({d[i - 1][j] + 2, d[i][j - 1] + 2, d[i - 1][j - 1] + change});
            // Two neighbours in swapped order cost one edit instead of two changes: "Vetcor" is 1
            // from "Vector". Case is ignored in the swap.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]) &&
                a[i - 1] != a[i - 2]) {
                best = std::min(best, d[i - 2][j - 2] + 2);
            }
            d[i][j] = best;
        }
    }
    // Halves are rounded up, so names that differ in case alone are still at least 1 apart.
    return (d[n][m] + 1) / 2;
}

std::string Closest(const std::string& word, const std::vector<std::string>& choices) {
    // Names from input may be long: past this length no name is a typo of
    // a choice, and the table would only cost time.
    constexpr std::size_t kLongest = 256;
    if (word.empty() || word.size() > kLongest) return "";
    const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
    std::string best;
    // Starting one above the limit lets the strict comparison below accept a distance equal to it;
    // among equal distances the earliest choice stays.
    std::size_t bestDistance = allowed + 1;
    const std::string folded = LowerText(word);
    for (const std::string& choice : choices) {
        // A difference in case alone wins at once, as its distance can exceed the limit: "VECTOR"
        // and "Vector" differ in five letters, which makes 3, while six letters allow 2.
        if (choice != word && choice.size() == word.size() && LowerText(choice) == folded) return choice;
    }
    for (const std::string& choice : choices) {
        if (choice == word || choice.size() > kLongest) continue;
        // Subtracts the smaller from the larger, as unsigned sizes would wrap. Each character of
        // the gap needs an insertion or deletion, so a gap over the limit rules the choice out
        // without the table.
        const std::size_t lengthGap = choice.size() > word.size() ? choice.size() - word.size() : word.size() - choice.size();
        if (lengthGap > allowed) continue;
        const std::size_t distance = EditDistance(word, choice);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = choice;
        }
    }
    return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& choices) {
    const std::string best = Closest(word, choices);
    return best.empty() ? std::string() : " (did you mean '" + best + "'?)";
}

std::string DidYouMeanOrHolding(const std::string& word, const std::vector<std::string>& choices) {
    const std::string close = DidYouMean(word, choices);
    constexpr std::size_t kShortestWord = 3;
    constexpr std::size_t kMostShown = 3;
    constexpr std::size_t kLongest = 256;
    // When the word is too short or too long, close is empty here, so this return also means no
    // guess.
    if (!close.empty() || word.size() < kShortestWord || word.size() > kLongest) return close;
    const std::string part = LowerText(word), spelled = AsNamesSpellIt(part);
    const std::vector<std::string> words = WordsOf(word), spelledWords = WordsOf(spelled);
    // The choices that hold the word first; those whose words it matches
    // only when none does.
    std::vector<std::string> holding, matching;
    for (const std::string& choice : choices) {
        const std::string folded = LowerText(choice);
        if (folded.find(part) != std::string::npos || folded.find(spelled) != std::string::npos) {
            holding.push_back("'" + choice + "'");
        } else if (holding.empty()) {
            // Matching by words is skipped once a choice holds the word, since matching is shown
            // only when holding is empty.
            const std::vector<std::string> choiceWords = WordsOf(choice);
            if (WordsMatch(words, choiceWords) || WordsMatch(spelledWords, choiceWords)) {
                matching.push_back("'" + choice + "'");
            }
        }
    }
    const std::vector<std::string>& shown = holding.empty() ? matching : holding;
    // More than three candidates are not cut down to three: the guess is too vague, and nothing is
    // shown.
    if (shown.empty() || shown.size() > kMostShown) return "";
    return " (did you mean " + JoinChoices(shown, " or ") + "?)";
}

std::string JoinChoices(const std::vector<std::string>& choices, const char* last) {
    std::string out;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // last goes before the final item only and brings its own spaces: three items with " or "
        // read "a, b or c", and a single one stands alone.
        if (i > 0) out += i + 1 == choices.size() ? last : ", ";
        out += choices[i];
    }
    return out;
}

}  // namespace vop_host
