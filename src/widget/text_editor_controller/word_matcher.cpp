/*
 * Builds an automaton from a word list and runs texts through it. The constructor makes a trie,
 * flattens it into index-linked arrays, then adds fail links, which lead to the longest proper
 * suffix that is also a trie path, and output links, which skip to nodes where words end. findKept
 * steps through the text with child and these links, noting the best word per start, and a second
 * pass drops overlaps. Nothing changes after construction, so forWords can share one instance.
 */
#include "widget/text_editor_controller/word_matcher.h"

#include <algorithm>
#include <map>

WordMatcher::WordMatcher(const QStringList& words)
    : rootNext_(0x10000, -1)
    , letter_(0x10000, 0)
    , wordNext_(size_t(words.size()), -1)
    , wordLength_(size_t(words.size()), 0) {
    // A trie first, with ordered children; then flattened breadth-first.
    std::vector<std::map<char16_t, int>> trie(1);
    std::vector<int> firstWord(1, -1);
    // Words are put on a node's list in reverse, so that walking the list gives list order.
    for (int w = int(words.size()) - 1; w >= 0; --w) {
        const QString& word = words[w];
        wordLength_[size_t(w)] = int(word.size());
        // An empty word keeps its index, so hits still number the caller's list, but it ends at no
        // node and can never match.
        if (word.isEmpty())
            continue;
        int node = 0;
        for (QChar qc : word) {
            auto [it, added] = trie[size_t(node)].try_emplace(qc.unicode(), int(trie.size()));
            if (added) {
                trie.emplace_back();
                firstWord.push_back(-1);
            }
            node = it->second;
        }
        // For the list "ab", "ab" the node's chain reads 0, then 1, so duplicates share a node
        // without losing their indices.
        wordNext_[size_t(w)] = firstWord[size_t(node)];
        firstWord[size_t(node)] = w;
    }

    nodes_.resize(trie.size());
    for (size_t n = 0; n < trie.size(); ++n) {
        nodes_[n].firstWord = firstWord[n];
        nodes_[n].childStart = int(children_.size());
        nodes_[n].childCount = int(trie[n].size());
        for (const auto& [c, next] : trie[n])
            children_.push_back({c, next});
    }
    for (const auto& [c, next] : trie[0])
        rootNext_[c] = next;
    // Characters of the words get dense letters; nodes with many children a direct row.
    for (const auto& ch : children_) {
        if (!letter_[ch.c])
            letter_[ch.c] = quint16(++letters_);
    }
    // Rows for the nodes with the most children first, within a memory budget.
    constexpr int directRowAbove = 1;
    constexpr size_t rowBudget = 2'000'000; // entries
    std::vector<int> byChildren;
    // The root is left out because rootNext_ already answers for it.
    for (int n = 1; n < int(nodes_.size()); ++n) {
        if (nodes_[size_t(n)].childCount > directRowAbove)
            byChildren.push_back(n);
    }
    std::stable_sort(byChildren.begin(), byChildren.end(), [this](int a, int b) {
        return nodes_[size_t(a)].childCount > nodes_[size_t(b)].childCount;
    });
    for (int index : byChildren) {
        // Nodes left without a row still work, as child then scans their children. With 4999
        // letters a row takes 5000 entries, so 400 rows fit.
        if (rows_.size() + size_t(letters_) + 1 > rowBudget)
            break;
        Node& n = nodes_[size_t(index)];
        n.row = int(rows_.size());
        // The extra slot is for letter 0, which stands for no character of the words; -1 marks a
        // missing child.
        rows_.resize(rows_.size() + size_t(letters_) + 1, -1);
        for (int i = 0; i < n.childCount; ++i) {
            const Child& ch = children_[size_t(n.childStart + i)];
            rows_[size_t(n.row + letter_[ch.c])] = ch.node;
        }
    }

    // Breadth-first: fail links and output links.
    std::vector<int> queue;
    queue.reserve(nodes_.size());
    for (const auto& [c, next] : trie[0]) {
        // Nodes one step below the root keep fail 0, as their only proper suffix is empty.
        nodes_[size_t(next)].output = nodes_[size_t(next)].firstWord >= 0 ? next : -1;
        queue.push_back(next);
    }
    for (size_t head = 0; head < queue.size(); ++head) {
        const int node = queue[head];
        const Node parent = nodes_[size_t(node)];
        for (int i = 0; i < parent.childCount; ++i) {
            const auto [c, n] = children_[size_t(parent.childStart + i)];
            int f = parent.fail;
            int target = child(f, c, letter_[c]);
            // Shorter and shorter suffixes of the parent are tried until one continues with c.
            // Breadth-first order matters: the links of these shallower nodes are already final.
            while (target < 0 && f != 0) {
                f = nodes_[size_t(f)].fail;
                target = child(f, c, letter_[c]);
            }
            Node& it = nodes_[size_t(n)];
            it.fail = target >= 0 ? target : 0;
            // With "shed" and "he", the node for "she" ends no word but fails to "he", so it takes
            // that node as its output.
            it.output = it.firstWord >= 0 ? n : nodes_[size_t(it.fail)].output;
            queue.push_back(n);
        }
    }
}

// Gives the child's index or -1 without following fail links; callers do that. `letter` must be
// letter_[c], since rows are indexed by letter while the root and the scan go by c.
int WordMatcher::child(int node, char16_t c, int letter) const {
    if (node == 0)
        return rootNext_[c];
    const Node& n = nodes_[size_t(node)];
    if (n.row >= 0)
        return rows_[size_t(n.row + letter)];
    const Child* first = children_.data() + n.childStart;
    const Child* last = first + n.childCount;
    for (const Child* it = first; it != last; ++it) {
        if (it->c == c)
            return it->node;
    }
    return -1;
}

std::shared_ptr<const WordMatcher> WordMatcher::forWords(const QStringList& words) {
    // One automaton is kept per thread, so no lock is needed. A caller's pointer stays valid after
    // another list replaces it here.
    thread_local QStringList lastWords;
    thread_local std::shared_ptr<const WordMatcher> last;
    if (!last || lastWords != words) {
        last = std::make_shared<const WordMatcher>(words);
        lastWords = words;
    }
    return last;
}

std::vector<WordMatcher::Hit> WordMatcher::findKept(QStringView text) const {
    const int length = int(text.size());
    // Of the occurrences starting at one position only the earliest word in the list matters: it
    // is kept or dropped first, and whatever starts there with it falls inside it.
    std::vector<int> bestAt(size_t(length), -1);
    // Per word, the end of its last counted occurrence: "aa" in "aaa" counts at 0 and sets 2, so
    // the one at 1 is passed over.
    std::vector<int> nextAllowed(wordLength_.size(), 0);
    bool any = false;
    int state = 0;
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        const int letter = letter_[c];
        if (!letter) {
            // No word holds this character: every match in progress ends here.
            state = 0;
            continue;
        }
        int next = child(state, c, letter);
        // On a mismatch the longest suffix that can still grow is kept, so the text is never
        // reread.
        while (next < 0 && state != 0) {
            state = nodes_[size_t(state)].fail;
            next = child(state, c, letter);
        }
        state = next < 0 ? 0 : next;
        for (int out = nodes_[size_t(state)].output; out >= 0;) {
            for (int w = nodes_[size_t(out)].firstWord; w >= 0; w = wordNext_[size_t(w)]) {
                const int start = i + 1 - wordLength_[size_t(w)];
                if (start < nextAllowed[size_t(w)])
                    continue;
                // This is set even if the occurrence is dropped later: with "ba" and "aa" in
                // "baaa", "aa" at 1 rules out "aa" at 2, then falls to "ba" itself.
                nextAllowed[size_t(w)] = i + 1;
                int& best = bestAt[size_t(start)];
                if (best < 0 || w < best)
                    best = w;
                any = true;
            }
            // Shorter words ending at this same character come next: after "she", the fail link
            // leads to "he".
            const int f = nodes_[size_t(out)].fail;
            out = f > 0 ? nodes_[size_t(f)].output : -1;
        }
    }
    std::vector<Hit> kept;
    if (!any)
        return kept;
    int keptEnd = 0;
    for (int start = 0; start < length; ++start) {
        const int w = bestAt[size_t(start)];
        // With "abc" and "cd" in "abcd", keptEnd is 3 after "abc", so "cd" at 2 is dropped; a hit
        // starting exactly at keptEnd stays.
        if (w < 0 || start < keptEnd)
            continue;
        keptEnd = start + wordLength_[size_t(w)];
        kept.push_back({start, wordLength_[size_t(w)], w});
    }
    return kept;
}
