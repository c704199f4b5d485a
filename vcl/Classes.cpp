/*
 * Runs the lifetime of components: the constructor enters a component in its owner's list, and
 * Free tears it down and deletes it. Teardown tells the linked components first, then frees the
 * owned ones, and leaves the owner last. Links are held on both sides, so neither keeps a pointer
 * to a component that has gone.
 */
#include "vcl/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_ != nullptr)
    owner_->InsertComponent(this);
}

TComponent::~TComponent() {
  // Does nothing after Free, which has torn down already; it does the work when a component is
  // destroyed without Free.
  TearDown();
}

void TComponent::Free() {
  if (!destroying_) {
    destroying_ = true;
    BeforeDestruction();
    TearDown();
  }
  delete this;
}

void TComponent::TearDown() {
  if (torn_down_)
    return;
  torn_down_ = true;
  destroying_ = true;
  // Subscribers may unsubscribe while being told, so work on a snapshot.
  while (!free_notifies_.empty()) {
    TComponent* other = free_notifies_.back();
    free_notifies_.pop_back();
    auto& theirs = other->free_notifies_;
    // The back link goes before the call, so other cannot notify this component after its
    // deletion.
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    other->Notification(this, TOperation::opRemove);
  }
  DestroyComponents();
  if (owner_ != nullptr) {
    owner_->Notification(this, TOperation::opRemove);
    owner_->RemoveComponent(this);
    owner_ = nullptr;
  }
}

void TComponent::DestroyComponents() {
  // Reads the list anew each round, because freeing one component may free its siblings too.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    last->Free();  // removes itself from components_
  }
}

void TComponent::InsertComponent(TComponent* c) {
  components_.push_back(c);
}

void TComponent::RemoveComponent(TComponent* c) {
  components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this)
    return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), AComponent) == free_notifies_.end())
    free_notifies_.push_back(AComponent);
  // Both sides hold the link so that whichever goes first can undo it.
  auto& theirs = AComponent->free_notifies_;
  if (std::find(theirs.begin(), theirs.end(), this) == theirs.end())
    theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  free_notifies_.erase(std::remove(free_notifies_.begin(), free_notifies_.end(), AComponent),
                       free_notifies_.end());
  if (AComponent != nullptr) {
    auto& theirs = AComponent->free_notifies_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
  }
}

void TComponent::Notification(TComponent*, TOperation) {}
