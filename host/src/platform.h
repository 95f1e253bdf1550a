#pragma once

namespace zuvo::host {

// Attaches the parent's console when there is one, or opens a new one when a debugger is attached,
// so that output of a GUI program is seen. Does nothing outside Windows, where output always goes
// to the standard streams.
void attachConsole();

// The program's icon (resource 101 on Windows) for its windows. Call after QApplication exists.
void setApplicationIcon();

// COM for the main thread as a single-threaded apartment, for the life of the object.
class ComApartment {
  public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool initialised_ = false;
};

}  // namespace zuvo::host
