#!/usr/bin/python3
"""Every operation of both services through a SOAP toolkit that is not ours, reading only the
descriptions the server publishes. Exit 77 (skipped) where the toolkit is not installed."""
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

try:
    import requests
    import zeep
    from zeep.transports import Transport
except ImportError:
    print("skipped: python3-zeep is not installed")
    sys.exit(77)

SCORE_PASSWORD = "1111-2222-3333"
CLIENT_PASSWORD = "4444-5555-6666"
failures = []


def check(what, ok):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def main(binary):
    work = tempfile.mkdtemp(prefix="pailtap-zeep-")
    cert, key, port_file = (os.path.join(work, n) for n in ("cert.pem", "key.pem", "port"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    env = dict(os.environ, PAILTAP_PRODUCT_SERVICE_PASSWORD=SCORE_PASSWORD,
               PAILTAP_CLIENT_SERVICE_PASSWORD=CLIENT_PASSWORD,
               PAILTAP_PORTAL_HASH_PASSES="1", PAILTAP_PORTAL_HASH_MEMORY_KIB="64")
    env.pop("PAILTAP_SOAP_ACTION_BASE", None)
    base = [binary, "--data-dir", work]
    added = subprocess.run(base + ["account", "add", "ann", "--email", "ann@example.test",
                                   "--country", "SK"], input=b"meadow\n", env=env,
                           check=True, capture_output=True)
    client_id = int(added.stdout.decode().strip())
    subprocess.run(base + ["param", "set", "pail", "Speed", "3"], env=env, check=True)
    subprocess.run(base + ["param", "set", "pail", "Sound", "off", "--client", str(client_id)],
                   env=env, check=True)
    server = subprocess.Popen(base + ["serve", "--cert", cert, "--key", key, "--port", "0",
                                      "--port-file", port_file], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(500):
            if os.path.exists(port_file):
                break
            time.sleep(0.01)
        port = int(open(port_file).read())

        def client(path, user, password):
            session = requests.Session()
            session.trust_env = False  # a CA bundle from the environment would replace ours
            session.verify = cert
            session.auth = (user, password)
            return zeep.Client(f"https://localhost:{port}{path}?wsdl",
                               transport=Transport(session=session)).service

        score = client("/service/ProductResultService.svc", "gameservice", SCORE_PASSWORD)
        put = score.PutResultForProductAndClient(request={
            "Cid": str(client_id), "Pid": "pail", "NickName": "Ann", "Result": "150.5",
            "Duration": "60000", "Top": 5, "DeviceType": 2, "Did": "dev"})
        check("PutResultForProductAndClient", put.Status == "OK" and len(put.Data.ProductResultExport) == 1)
        score.PutResultForProductAndClient(request={"Cid": "99", "Pid": "pail", "Result": "200"})
        score.PutResultForProductAndClient(request={"Cid": "99", "Pid": "pail", "Result": "10"})
        top = score.GetTopResultsForProduct(request={"Pid": "pail", "Top": 10})
        rows = top.Data.ProductResultExport
        check("GetTopResultsForProduct", top.Status == "OK" and [r.Cid for r in rows] == ["99", str(client_id)]
              and rows[1].Country == "SK" and str(rows[1].Result) == "150.5" and rows[1].RowNum == 2)
        every = score.GetTopResultsForProductNotGroupped(request={"Pid": "pail", "Top": 10})
        check("GetTopResultsForProductNotGroupped", len(every.Data.ProductResultExport) == 3)
        page = score.GetPagedResultsForProduct(request={"Pid": "pail", "From": 2, "Top": 2})
        check("GetPagedResultsForProduct", [r.RowNum for r in page.Data.ProductResultExport] == [2])
        own = score.GetTopResultsForProductAndClient(request={"Cid": "99", "Pid": "pail", "Top": 5})
        check("GetTopResultsForProductAndClient",
              [str(r.Result) for r in own.Data.ProductResultExport] == ["200", "10"])
        settings = score.GetSettingsForProductAndClient(request={"Cid": str(client_id), "Pid": "pail"})
        check("GetSettingsForProductAndClient",
              settings.GameParams.BaseParamMinimalExport[0].ParamValue == "3"
              and settings.ClientParams.BaseParamMinimalExport[0].ParamValue == "off")

        accounts = client("/service/ClientService.svc", "clientservice", CLIENT_PASSWORD)
        who = {"UserName": "ann", "PasswordHash": hashlib.md5(b"meadow").hexdigest()}
        contact = accounts.GetClientContactInfo(request=who)
        check("GetClientContactInfo", contact.Status == "OK" and contact.ClientId == client_id
              and contact.Email == "ann@example.test" and contact.Tel is None)
        wrong = accounts.GetClientContactInfo(request={"UserName": "ann", "PasswordHash": "00"})
        check("GetClientContactInfo refused", wrong.Status == "LOGIN_FAILED" and wrong.Message)
        detail = accounts.GetClientDetail(request=who)
        check("GetClientDetail", detail.Status == "OK" and detail.Data.Username == "ann"
              and detail.Data.Password is None)
        full = accounts.GetClientFullDetail(request=who)
        check("GetClientFullDetail", full.Status == "OK" and full.Data.Id == client_id)
        revenue = accounts.GetClientProductRevenueBaseStats(request=who)
        check("GetClientProductRevenueBaseStats", revenue.Status == "OK" and revenue.TotalRevenue is None)
        countries = accounts.GetCountries(request=who)
        check("GetCountries", countries.Data.CountryExport[0].IsoCode == "SK")
        groups = accounts.GetListOfClientGroups(request=who)
        check("GetListOfClientGroups", groups.Data.KeyValueOfstringstring[0].Value == "CLIENT")
        check("ValidateUsernamePassword",
              accounts.ValidateUsernamePassword("ann", "meadow", None) == f"OK:{client_id}")
        try:
            accounts.DropTables()
            check("unknown operation is refused", False)
        except AttributeError:
            check("unknown operation is not in the description", True)
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
