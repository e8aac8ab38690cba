// ExportControl: keeps background export workers off a document whose
// teardown has begun.
//
// Every worker started on a document shares this block with it. A worker
// touches the document (its locks, its record, its engine document) only
// while it is "inside", and it steps outside around every host callback.
// Close(), run by the document's teardown, shuts the door and waits until no
// worker is inside and no callback is running on another thread; from then on
// no worker enters again, so the document can go. A teardown that runs inside
// a callback (the host releasing the document from it) does not wait for its
// own callback.
#ifndef TOVPDF_DOCUMENT_EXPORT_CONTROL_H
#define TOVPDF_DOCUMENT_EXPORT_CONTROL_H

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tov::document {

class ExportControl {
 public:
  // Enters; false (and not inside) when the document is closing.
  bool Enter();
  void Leave();

  // Steps outside to call the host, and back in afterwards. BeginCallback
  // returns false when the document is closing (then no callback may be
  // made). EndCallback returns false when it closed meanwhile (the worker is
  // then outside and must not touch the document again).
  bool BeginCallback();
  bool EndCallback();

  // Shuts the door and waits (see above).
  void Close();
  bool IsClosed();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  int inside_ = 0;
  int callbacks_ = 0;
  std::thread::id callbackThread_;
};

}  // namespace tov::document

#endif
