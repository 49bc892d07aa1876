<!DOCTYPE html>
<html>
<head><meta charset="utf-8"><title>Register an account</title></head>
<body>
<h1>Register an account</h1>
<p>Registration of a new account for an area.</p>
<p>A sample page of the development server.</p>
</body>
</html>
