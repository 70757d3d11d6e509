'use strict';
// The web page's files, kept for offline use. The query is the program's
// command line, so any query is the same web page: the cache is asked without
// it. The network comes first, so a new build is seen at once; without a
// network the kept files answer.
const CACHE = 'crawlers';
const FILES = ['./', 'index.html', 'web_page.js', 'crawlers.js', 'crawlers.wasm', 'manifest.json', 'favicon.png',
  'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      url.search = '';
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(url.href, copy)));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
