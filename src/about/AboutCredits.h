#pragma once

#include <QStringList>

// The About window's 50 credit lines, with their markup.
QStringList AboutCredits();
