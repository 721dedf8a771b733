#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Finds the occurrences of a list of words in one pass over a text (an Aho-Corasick automaton over
// UTF-16 code units). The sensitive-word layer runs it on every keystroke with thousands of words
// over a whole chapter, so the automaton of the last list is kept.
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

    // Every word's occurrences, left to right, never overlapping another occurrence of the same
    // word; taken by start (at one start the word earlier in the list first), an occurrence that
    // starts inside the previous kept one dropped.
    std::vector<Hit> findKept(QStringView text) const;

    // Whether a word holds a line break (then a hit may cross from one paragraph into the next).
    bool holdsLineBreak() const { return letter_[u'\n'] != 0; }

private:
    struct Node {
        int fail = 0;
        int output = -1;    // nearest node on the fail chain (or this one) that ends words
        int firstWord = -1; // head of this node's list in wordNext_
        int childStart = 0; // its children in children_, sorted by character
        int childCount = 0;
        int row = -1; // a node with many children: its row in rows_, by letter
    };
    struct Child {
        char16_t c;
        int node;
    };
    int child(int node, char16_t c, int letter) const;

    std::vector<Node> nodes_;
    std::vector<int> rootNext_;   // 65536 entries: most steps of a text start at the root
    std::vector<quint16> letter_; // 65536 entries: 1.. for characters of the words, 0 for others
    int letters_ = 0;
    std::vector<int> rows_;
    std::vector<Child> children_;
    std::vector<int> wordNext_; // per word: the next word ending at the same node
    std::vector<int> wordLength_;
};
