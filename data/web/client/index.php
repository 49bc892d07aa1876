<!DOCTYPE html>
<html>
<head><meta charset="utf-8"><title>Register an account</title>
<style>
html, body { margin: 0; height: 100%; }
body { background: #183a2e; color: #eafff4; font-family: sans-serif; font-size: 14px; padding: 0 24px; }
h1 { margin: 0; padding-top: 18px; font-size: 24px; color: #9cf0c0; }
.area { display: inline-block; margin: 6px 0 12px; padding: 4px 12px; border-radius: 6px; background: #2c6a50;
        font-size: 16px; font-weight: bold; }
label { display: block; margin: 8px 0 2px; }
input { width: 240px; padding: 4px; border: 1px solid #5ab48a; border-radius: 4px; background: #eafff4; }
</style></head>
<body>
<h1>Register an account</h1>
<div class="area">A new dancer's account</div>
<form>
<label>Account</label><input name="account">
<label>Password</label><input name="password" type="password">
</form>
</body>
</html>
