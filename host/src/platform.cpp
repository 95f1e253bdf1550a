/*
 * Do-nothing versions of the platform calls for builds outside Windows.
 */
#include "platform.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
namespace zuvo::host {

void attachConsole() {}
void setApplicationIcon() {}
ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

}  // namespace zuvo::host
#endif
