// Keeps the page for offline play: every file of this build in one cache
// named for the build, so that after one visit the page loads and plays with
// the network off. A new build is a new worker (its name for the cache is in
// it); it fetches its own files into its own cache while the old build goes
// on serving, and only when it takes over is the old cache deleted, so a page
// is always made of the files of one build. The page asks a waiting worker
// to take over (web_offline.js): at once while nobody plays, else when the
// player says so.
"use strict";

var kBuild = "marlovex-@MARLOVEX_OFFLINE_BUILD@";
var kFiles = [@MARLOVEX_OFFLINE_FILES@
];

self.addEventListener("install", function (event) {
  event.waitUntil(
    caches.open(kBuild).then(function (cache) {
      // Past the browser's HTTP cache: the files of this build, not of the
      // build before it.
      return cache.addAll(kFiles.map(function (name) { return new Request(name, { cache: "reload" }); }));
    }),
  );
});

self.addEventListener("activate", function (event) {
  event.waitUntil(
    caches
      .keys()
      .then(function (names) {
        return Promise.all(
          names
            .filter(function (name) { return name.indexOf("marlovex-") === 0 && name !== kBuild; })
            .map(function (name) { return caches.delete(name); }),
        );
      })
      .then(function () { return self.clients.claim(); }),
  );
});

self.addEventListener("message", function (event) {
  if (event.data === "take-over") self.skipWaiting();
});

self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET") return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  var scope = new URL(self.registration.scope);
  var key = request;
  // The page itself, whatever its parameters (?seed=..., ?map=...).
  if (request.mode === "navigate" && (url.pathname === scope.pathname || url.pathname === scope.pathname + "index.html"))
    key = new URL("index.html", scope).href;
  event.respondWith(
    caches
      .open(kBuild)
      .then(function (cache) { return cache.match(key); })
      .then(function (kept) { return kept || fetch(request); }),
  );
});
