"use strict";
// The team's screens: an administrator's people (accounts, their role and state, a new
// password) and settings (approval), and the audit trail with its filters and CSV export. The
// page shows them by the session's rights; the server checks every request.

let roles = [];

function peopleMessage(text, error) {
  $("pe-error").textContent = error ? text : "";
  $("pe-resultado").textContent = error ? "" : text;
}

async function changePerson(cuenta, what, fields) {
  try {
    const done = await post("/api/personas/" + encodeURIComponent(cuenta) + "/" + what, fields || {});
    peopleMessage(done.texto, false);
  } catch (e) {
    peopleMessage(e.message, true);
  }
  await loadPeople(true);
}

async function loadPeople(keepMessage) {
  if (!keepMessage) peopleMessage("", false);
  let data;
  try {
    data = await getJson("/api/personas");
  } catch (e) {
    peopleMessage(e.message, true);
    return;
  }
  roles = data.roles;
  fillOptions($("pe-rol"), roles.map((r) => [r, r]));
  $("pe-caja-contrasena").hidden = data.ingreso === "pam";
  const body = $("tabla-personas").querySelector("tbody");
  body.replaceChildren();
  for (const a of data.cuentas) {
    const tr = document.createElement("tr");
    tr.dataset.cuenta = a.cuenta;
    cell(tr, a.cuenta);
    cell(tr, a.nombre);
    cell(tr, a.rol);
    cell(tr, a.activa ? "activa" : "desactivada");
    cell(tr, a.clave_propia ? "propia" : "PAM");
    const td = document.createElement("td");
    const role = document.createElement("select");
    role.setAttribute("aria-label", "Rol de " + a.cuenta);
    role.className = "rol";
    fillOptions(role, roles.map((r) => [r, r]));
    role.value = a.rol;
    role.addEventListener("change", () => changePerson(a.cuenta, "rol", { rol: role.value }));
    td.append(role);
    td.append(button(a.activa ? "Desactivar" : "Activar",
                     () => changePerson(a.cuenta, a.activa ? "desactivar" : "activar"),
                     (a.activa ? "Desactivar " : "Activar ") + a.cuenta));
    if (data.ingreso !== "pam") {
      td.append(button("Contraseña…", () => {
        const fresh = window.prompt("Contraseña nueva de " + a.cuenta + " (al menos 10 caracteres)");
        if (fresh) changePerson(a.cuenta, "contrasena", { contrasena: fresh });
      }, "Nueva contraseña de " + a.cuenta));
    }
    tr.append(td);
    body.append(tr);
  }
}

async function addPerson(e) {
  e.preventDefault();
  try {
    const done = await post("/api/personas", {
      cuenta: $("pe-cuenta").value.trim(), nombre: $("pe-nombre").value.trim(),
      rol: $("pe-rol").value, contrasena: $("pe-contrasena").value,
    });
    $("pe-cuenta").value = "";
    $("pe-nombre").value = "";
    $("pe-contrasena").value = "";
    peopleMessage(done.texto, false);
  } catch (err) {
    peopleMessage(err.message, true);
  }
  await loadPeople(true);
}

async function loadSettings() {
  $("aj-resultado").textContent = "";
  try {
    const s = await getJson("/api/ajustes");
    $("aj-aprobacion").checked = s.aprobacion;
    $("aj-configurada").hidden = !s.aprobacion_configurada;
  } catch (e) {
    $("aj-resultado").textContent = e.message;
  }
}

async function saveSettings(e) {
  e.preventDefault();
  try {
    const done = await post("/api/ajustes", { aprobacion: $("aj-aprobacion").checked ? "si" : "no" });
    $("aj-resultado").textContent = done.texto;
  } catch (err) {
    $("aj-resultado").textContent = err.message;
  }
}

function auditFilters() {
  const f = {};
  for (const [field, id] of [["persona", "au-persona"], ["accion", "au-accion"], ["desde", "au-desde"], ["hasta", "au-hasta"]]) {
    const v = $(id).value.trim();
    if (v) f[field] = v;
  }
  return new URLSearchParams(f).toString();
}

async function loadAudit(e) {
  if (e) e.preventDefault();
  $("au-error").textContent = "";
  let data;
  try {
    data = await getJson("/api/auditoria?" + auditFilters());
  } catch (err) {
    $("au-error").textContent = err.message;
    return;
  }
  const select = $("au-accion");
  if (select.options.length <= 1) {
    for (const a of data.acciones) {
      const o = document.createElement("option");
      o.value = a;
      o.textContent = a;
      select.append(o);
    }
  }
  const body = $("tabla-auditoria").querySelector("tbody");
  body.replaceChildren();
  for (const r of data.filas) {
    const tr = document.createElement("tr");
    for (const v of [String(r.n), r.fecha, r.persona, r.accion, r.origen, r.corrida ? String(r.corrida) : "", r.sobre, r.detalle]) {
      cell(tr, v);
    }
    body.append(tr);
  }
}

function initTeam() {
  $("form-persona").addEventListener("submit", addPerson);
  $("form-ajustes").addEventListener("submit", saveSettings);
  $("form-auditoria").addEventListener("submit", loadAudit);
  $("au-xlsx").addEventListener("click", () => {
    download("/api/auditoria.xlsx?" + auditFilters(), "auditoria.xlsx").catch((e) => { $("au-error").textContent = e.message; });
  });
  $("au-csv").addEventListener("click", () => {
    download("/api/auditoria.csv?" + auditFilters(), "auditoria.csv").catch((e) => { $("au-error").textContent = e.message; });
  });
}

document.addEventListener("DOMContentLoaded", initTeam);
