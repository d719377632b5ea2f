#pragma once

#include <QPixmap>

// The program's logo, drawn at size x size pixels: a sound wave turning into an arrow.
QPixmap DrawAboutLogo(int size);
