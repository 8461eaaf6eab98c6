/*
 * Checks that the program icon offers square pictures in exactly the eight listed sizes, and that
 * each one renders at its size with a drawn centre and a transparent top-right corner.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QPixmap>

#include "mainwindow/ProgramIcon.h"

TEST(ProgramIcon, HoldsAPictureForEverySizeTheDesktopInstalls)
{
    const QIcon icon = vorlix::ProgramIcon();
    std::vector<int> sizes;
    for (const QSize& s : icon.availableSizes()) {
        EXPECT_EQ(s.width(), s.height());
        sizes.push_back(s.width());
    }
    // Sorting makes the comparison independent of the order availableSizes gives; a repeated size
    // would make the lists differ.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int> {16, 22, 24, 32, 48, 64, 128, 256}));

    for (int size : sizes) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // Drawn, not blank: the lens in the middle, nothing in the top right corner.
        EXPECT_GT(image.pixelColor(size / 2, size / 2).alpha(), 200);
        EXPECT_EQ(image.pixelColor(size - 1, 0).alpha(), 0);
    }
}
