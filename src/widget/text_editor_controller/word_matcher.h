#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

// Finds every occurrence of a list of words in one pass over a text (an Aho-Corasick automaton
// over UTF-16 code units). The sensitive-word layer runs it on every keystroke with thousands of
// words over a whole chapter, so the automaton of the last list is kept.
class WordMatcher {
public:
    struct Hit {
        int start = 0;
        int length = 0;
        int word = 0; // index into the list
    };

    explicit WordMatcher(const QStringList& words);

    // The automaton of `words`, rebuilt only when the list differs from the previous call's.
    static std::shared_ptr<const WordMatcher> forWords(const QStringList& words);

    // Occurrences of each word, scanning left to right, never overlapping another occurrence of
    // the same word; sorted by start, then by the word's place in the list.
    std::vector<Hit> findAll(QStringView text) const;

private:
    struct Node {
        int fail = 0;
        int output = -1;    // nearest node on the fail chain (or this one) that ends words
        int firstWord = -1; // head of this node's list in wordNext_
    };
    int child(int node, char16_t c) const;
    static quint64 key(int node, char16_t c) { return (quint64(quint32(node)) << 16) | c; }

    std::vector<Node> nodes_;
    std::vector<int> rootNext_; // 65536 entries: most steps of a text start at the root
    std::unordered_map<quint64, int> next_;
    std::vector<int> wordNext_; // per word: the next word ending at the same node
    std::vector<int> wordLength_;
};
