#pragma once

#include <QString>

// Constants shared by several screens.
class ConstantConfig {
public:
    // The cover shown for a book without one (an asset path; see ImageUtil::resourcePath).
    static inline const QString defaultCover = QStringLiteral("assets/images/book/book_default_cover.png");
};
