// Object model of the component layer: ownership, free notification, events, errors.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

/// The error type that the default error report shows; Message() is UTF-8.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

enum class TOperation { opInsert, opRemove };

/// An owner frees the components it owns, in reverse order of their creation.
/// Components are created with `new T(owner)` and end through Free() (directly or by their
/// owner), never plain delete: Free() lets the most derived class react (BeforeDestruction)
/// while it is still whole, and frees owned components before any destructor body runs.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  /// Ends this component: BeforeDestruction, free notifications, owned components, delete.
  void Free();
  /// Free() on p (when not null) and clears it.
  template <class T>
  static void FreeAndNil(T*& p) {
    T* q = p;
    p = nullptr;
    if (q != nullptr)
      q->Free();
  }

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool Destroying() const { return destroying_; }

  /// AComponent is told (Notification opRemove) when this component is about to be freed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

 protected:
  /// Called before anything is torn down, while the most derived object is still intact.
  virtual void BeforeDestruction() {}
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  void DestroyComponents();

 private:
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);
  void TearDown();

  TComponent* owner_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> free_notifies_;
  std::string name_;
  bool destroying_ = false;
  bool torn_down_ = false;
};
