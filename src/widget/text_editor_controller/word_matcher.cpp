#include "widget/text_editor_controller/word_matcher.h"

#include <algorithm>
#include <deque>

WordMatcher::WordMatcher(const QStringList& words)
    : rootNext_(0x10000, -1)
    , wordNext_(size_t(words.size()), -1)
    , wordLength_(size_t(words.size()), 0) {
    nodes_.push_back({});
    // Words are appended to a node's list in reverse so that walking the list gives list order.
    for (int w = int(words.size()) - 1; w >= 0; --w) {
        const QString& word = words[w];
        wordLength_[size_t(w)] = int(word.size());
        if (word.isEmpty())
            continue;
        int node = 0;
        for (QChar qc : word) {
            const char16_t c = qc.unicode();
            int next = child(node, c);
            if (next < 0) {
                next = int(nodes_.size());
                nodes_.push_back({});
                if (node == 0)
                    rootNext_[c] = next;
                else
                    next_.emplace(key(node, c), next);
            }
            node = next;
        }
        wordNext_[size_t(w)] = nodes_[size_t(node)].firstWord;
        nodes_[size_t(node)].firstWord = w;
    }

    // Breadth-first: fail links and output links.
    std::deque<int> queue;
    for (int c = 0; c < 0x10000; ++c) {
        const int n = rootNext_[size_t(c)];
        if (n < 0)
            continue;
        nodes_[size_t(n)].fail = 0;
        nodes_[size_t(n)].output = nodes_[size_t(n)].firstWord >= 0 ? n : -1;
        queue.push_back(n);
    }
    // Children of a node other than the root, grouped by parent.
    std::unordered_map<int, std::vector<std::pair<char16_t, int>>> children;
    for (const auto& [k, v] : next_)
        children[int(k >> 16)].emplace_back(char16_t(k & 0xFFFF), v);
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        auto it = children.find(node);
        if (it == children.end())
            continue;
        for (const auto& [c, n] : it->second) {
            int f = nodes_[size_t(node)].fail;
            int target = child(f, c);
            while (target < 0 && f != 0) {
                f = nodes_[size_t(f)].fail;
                target = child(f, c);
            }
            nodes_[size_t(n)].fail = (target >= 0 && target != n) ? target : 0;
            const int failOut = nodes_[size_t(nodes_[size_t(n)].fail)].output;
            nodes_[size_t(n)].output = nodes_[size_t(n)].firstWord >= 0 ? n : failOut;
            queue.push_back(n);
        }
    }
}

int WordMatcher::child(int node, char16_t c) const {
    if (node == 0)
        return rootNext_[c];
    auto it = next_.find(key(node, c));
    return it == next_.end() ? -1 : it->second;
}

std::shared_ptr<const WordMatcher> WordMatcher::forWords(const QStringList& words) {
    thread_local QStringList lastWords;
    thread_local std::shared_ptr<const WordMatcher> last;
    if (!last || lastWords != words) {
        last = std::make_shared<const WordMatcher>(words);
        lastWords = words;
    }
    return last;
}

std::vector<WordMatcher::Hit> WordMatcher::findAll(QStringView text) const {
    std::vector<Hit> hits;
    std::vector<int> nextAllowed(wordLength_.size(), 0);
    int state = 0;
    const int length = int(text.size());
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        int next = child(state, c);
        while (next < 0 && state != 0) {
            state = nodes_[size_t(state)].fail;
            next = child(state, c);
        }
        state = next < 0 ? 0 : next;
        for (int out = nodes_[size_t(state)].output; out >= 0;) {
            for (int w = nodes_[size_t(out)].firstWord; w >= 0; w = wordNext_[size_t(w)]) {
                const int len = wordLength_[size_t(w)];
                const int start = i + 1 - len;
                if (start < nextAllowed[size_t(w)])
                    continue;
                nextAllowed[size_t(w)] = i + 1;
                hits.push_back({start, len, w});
            }
            const int f = nodes_[size_t(out)].fail;
            out = f > 0 ? nodes_[size_t(f)].output : -1;
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.start != b.start ? a.start < b.start : a.word < b.word;
    });
    return hits;
}
