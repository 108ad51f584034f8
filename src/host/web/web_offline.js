// The page installable and playable offline: the service worker
// (service_worker.js, beside the page) keeps every file of this build. When a
// new build is served, its worker fetches its own files and waits; it takes
// over at once while nobody plays (the start card, the end), and else when
// the player takes the footer's offer, so a game is never cut short by an
// update. The page is then loaded again, all of it from the new build.
(function () {
  "use strict";
  var web = Module.web;
  web.offline = { state: "none" };
  if (!("serviceWorker" in navigator)) return;
  if (location.protocol !== "http:" && location.protocol !== "https:") return;

  var offer = null;
  var takingOver = false;
  function takeOver(worker) {
    takingOver = true;
    web.offline.state = "updating";
    worker.postMessage("take-over");
  }
  function waiting(worker) {
    web.offline.state = "waiting";
    if (!web.running()) {
      takeOver(worker);
      return;
    }
    if (!offer) {
      offer = document.createElement("button");
      offer.type = "button";
      offer.id = "update";
      offer.textContent = "New version: load it (ends this game)";
      var footer = document.querySelector("footer");
      (footer || document.body).appendChild(offer);
    }
    offer.onclick = function () {
      offer.disabled = true;
      takeOver(worker);
    };
  }
  // The game's end gives a waiting worker its turn.
  var ended = web.programEnded;
  web.programEnded = function (code) {
    ended(code);
    navigator.serviceWorker.getRegistration().then(function (registration) {
      if (registration && registration.waiting && navigator.serviceWorker.controller) takeOver(registration.waiting);
    });
  };
  function watch(registration) {
    var installing = function (worker) {
      worker.addEventListener("statechange", function () {
        if (worker.state !== "installed") return;
        // The first worker takes charge by itself; a later one waits.
        if (navigator.serviceWorker.controller) waiting(worker);
      });
    };
    if (registration.installing) installing(registration.installing);
    if (registration.waiting && navigator.serviceWorker.controller) waiting(registration.waiting);
    registration.addEventListener("updatefound", function () {
      if (registration.installing) installing(registration.installing);
    });
  }
  navigator.serviceWorker.addEventListener("controllerchange", function () {
    if (takingOver) {
      location.reload();
      return;
    }
    web.offline.state = "kept";
  });
  window.addEventListener("load", function () {
    navigator.serviceWorker
      .register("service_worker.js")
      .then(function (registration) {
        if (navigator.serviceWorker.controller) web.offline.state = "kept";
        watch(registration);
      })
      .catch(function (error) {
        web.offline.state = "unavailable";
        web.say("This browser does not keep the page for offline play (" + error.message + ").");
      });
  });
})();
