/*
 * Opens the per-user native settings under the name RT519.
 */
#include "common/AppSettings.h"

std::unique_ptr<QSettings> openAppSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("RT519"));
}
