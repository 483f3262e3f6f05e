// Runs before the game starts, inside the generated paddledunk.js.
//
// Switches for tests from the page's address (index.html?log-sounds&log-saves): only these
// flags, so a link cannot point the game at other files or change what it runs.
(function () {
  var allowed = ['log-sounds', 'log-saves', 'autoplay', 'offline'];
  var params = new URLSearchParams(window.location.search);
  Module.arguments = allowed.filter(function (name) {
    return params.has(name);
  }).map(function (name) {
    return '--' + name;
  });
  // ?proofs: every round's proof is also written to /tmp (memory only), for a test to read.
  if (params.has('proofs')) Module.arguments.push('--proofs-dir', '/tmp');
  // The scores service the page was deployed with, from its own config (a meta tag), not from
  // the address bar.
  var scores = document.querySelector('meta[name="paddledunk-scores"]');
  if (scores && scores.content) Module.arguments.push('--scores', scores.content);
})();

// The player's data: SDL keeps it below /libsdl, which lives in the browser's IndexedDB. It is
// read in before main runs; the preference store asks for a copy back after each save.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('paddledunk-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('page: cannot read the saved data: ' + err);
    removeRunDependency('paddledunk-data');
  });
});

// One copy at a time; a save that lands during a copy is copied once that one is done. `done`,
// when given, hears whether a copy begun after the call reached IndexedDB.
(function () {
  var busy = false, again = false, waiting = [];
  Module.persistData = function (done) {
    if (done) waiting.push(done);
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    var told = waiting;
    waiting = [];
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('page: cannot store the saved data: ' + err);
      told.forEach(function (f) {
        f(!err);
      });
      if (again) {
        again = false;
        Module.persistData();
      }
    });
  };
})();

// The time each frame of the game takes (ms, the latest 600), for the benchmark table.
(function () {
  var start = 0;
  Module.frameTimes = [];
  Module.preMainLoop = function () {
    start = performance.now();
  };
  Module.postMainLoop = function () {
    Module.frameTimes.push(performance.now() - start);
    if (Module.frameTimes.length > 600) Module.frameTimes.shift();
  };
})();
